#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A1 cell addresses.

namespace rimbalo::xlsx {

struct CellRef {
  int row = 0;     // 1-based
  int column = 0;  // 1-based: A = 1
};

// Parses "B1" or "$B$1"; false when it is not a single cell inside the sheet's bounds.
bool ParseCellRef(std::string_view text, CellRef& ref);
// Parses "A1:B2" (or a single cell, then both corners) into its corners.
bool ParseRange(std::string_view text, CellRef& first, CellRef& last);
// The column letters of a 1-based column ("A", "N", "XFD").
std::string ColumnName(int column);
// The canonical address "B1".
std::string CellName(const CellRef& ref);

}  // namespace rimbalo::xlsx
