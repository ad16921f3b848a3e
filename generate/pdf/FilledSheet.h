#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rimbalo {

// One value written into a cell of a sheet, as the run wrote it into the workbook.
struct CellWrite {
  enum class Kind { Text, Number, Alignment };
  std::string cell;  // A1 address
  Kind kind = Kind::Text;
  std::string text;       // Kind::Text
  double number = 0;      // Kind::Number
  int16_t alignment = 0;  // Kind::Alignment: the spreadsheet's alignment code
};

// A sheet of a filled workbook told as the template sheet it was copied from (or is) and
// the writes made into it since the template was opened, in order: enough for a
// LibreOffice that holds the template to print the same page.
struct FilledSheet {
  int templateSheet = 0;  // tab position in the template, from 0
  std::vector<CellWrite> writes;
  bool renamed = false;
};

}  // namespace rimbalo
