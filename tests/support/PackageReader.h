#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rimbalo::test {

// One sheet of a written workbook, as its package XML states it.
struct SheetContent {
  std::string name;
  std::string tabColor;                          // ARGB text, empty when none
  std::map<std::string, std::string> cells;      // inline text or stored value, by address
  std::map<std::string, std::string> alignment;  // horizontal alignment, by address
};

// The sheets of an .xlsx file in tab order, read with libzip and pugixml.
std::vector<SheetContent> ReadSheets(const std::filesystem::path& workbook);

}  // namespace rimbalo::test
