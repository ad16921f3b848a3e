/*
 * Flattens the table to text a row at a time, escaping cells before the separators are added, so a
 * tab or line feed in the output is always a separator.
 */
#include "batch/TableListing.h"

namespace rimbalo {

std::string EscapeListingCell(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (char c : cell) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      // Without this case, a cell holding a backslash and an n would read the same as an escaped
      // line feed.
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void WriteTableListing(std::ostream& out, const CompanyTable& table) {
  std::string line;
  for (int row = 0; row < table.RowCount(); ++row) {
    line = std::to_string(row + 1);
    for (int column = 0; column < kColumnCount; ++column) {
      line += '\t';
      line += EscapeListingCell(table.CellText(row, column));
    }
    line += table.IsChecked(row) ? "\t1\n" : "\t0\n";
    out << line;
  }
  out.flush();
}

}  // namespace rimbalo
