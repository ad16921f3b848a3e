/*
 * Converts between A1-style text and 1-based row and column numbers; ranges pass each corner
 * through the single-cell parser, so both share its bounds.
 */
#include "xlsx/CellRef.h"

namespace rimbalo::xlsx {

bool ParseCellRef(std::string_view text, CellRef& ref) {
  size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  long column = 0;
  size_t letters = 0;
  for (; i < text.size(); ++i, ++letters) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c < 'A' || c > 'Z') break;
    // Letters count as digits 1 to 26 with no zero, so "AB" gives 1 * 26 + 2 = 28.
    column = column * 26 + (c - 'A' + 1);
    // Checked per letter, so a long run stops before the total can overflow.
    if (column > 16384) return false;
  }
  if (letters == 0) return false;
  if (i < text.size() && text[i] == '$') ++i;
  long row = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    row = row * 10 + (c - '0');
    if (row > 1048576) return false;
  }
  if (digits == 0 || row == 0) return false;
  ref.row = static_cast<int>(row);
  ref.column = static_cast<int>(column);
  return true;
}

std::string ColumnName(int column) {
  std::string name;
  while (column > 0) {
    // Taking 1 off first lets Z be a digit: 52 gives 25 (Z), then 51 / 26 = 1 (A), hence "AZ".
    int rest = (column - 1) % 26;
    name.insert(name.begin(), static_cast<char>('A' + rest));
    column = (column - 1) / 26;
  }
  return name;
}

std::string CellName(const CellRef& ref) {
  return ColumnName(ref.column) + std::to_string(ref.row);
}

bool ParseRange(std::string_view text, CellRef& first, CellRef& last) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (!ParseCellRef(text, first)) return false;
    last = first;
    return true;
  }
  // Corners keep their written order, and `first` may already be set when the second one fails.
  return ParseCellRef(text.substr(0, colon), first) && ParseCellRef(text.substr(colon + 1), last);
}

}  // namespace rimbalo::xlsx
