#pragma once
#include <pugixml.hpp>
#include <string>

#include "xlsx/CellRef.h"

// Table parts (xl/tables/tableN.xml): the header row and the names of the columns, which
// the spreadsheet requires to match the header cells.

namespace rimbalo::xlsx {

// The index of the table column whose header cell is `ref`, or -1 when `ref` is not in the
// header row of the table `root`.
int HeaderColumnAt(pugi::xml_node root, const CellRef& ref);
// The name of column `column` as its header cell shows it (escapes decoded).
std::string TableColumnName(pugi::xml_node root, int column);
// The name the spreadsheet gives column `column` for the header text `wanted`: "Column<n>"
// for an empty text, a number appended while another column has the name (case ignored).
std::string UniqueColumnName(pugi::xml_node root, int column, const std::string& wanted);
// Stores `name` as the name of column `column`.
void SetTableColumnName(pugi::xml_node root, int column, const std::string& name);

}  // namespace rimbalo::xlsx
