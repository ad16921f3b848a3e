/*
 * Finds, reads, makes unique and stores the column names of a table part. A column is a zero-based
 * position among the tableColumn nodes; HeaderColumnAt derives it from a cell reference and the
 * other functions take it. Names are escaped in the XML and plain outside it, so reads go through
 * Unescape and writes through Escape. UniqueColumnName only picks a name, and SetTableColumnName
 * stores it.
 */
#include "xlsx/TablePart.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/Utf8Text.h"
#include "xlsx/CaseFolding.h"

namespace rimbalo::xlsx {

namespace {

// The <tableColumn> at `column`, or an empty node.
pugi::xml_node ColumnNode(pugi::xml_node root, int column) {
  int index = 0;
  for (pugi::xml_node node : root.child("tableColumns").children("tableColumn"))
    if (index++ == column) return node;
  return {};
}

// Decodes the "_xHHHH_" escapes of a column name ("Line_x000a_Break").
std::string Unescape(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // An escape is 7 characters long, so its last one, at i + 6, must still lie inside the name.
    if (name[i] == '_' && i + 6 < name.size() && name[i + 1] == 'x' && name[i + 6] == '_') {
      std::string hex(name.substr(i + 2, 4));
      char* end = nullptr;
      long cp = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 4) {
        AppendUtf8(out, cp);
        i += 6;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

// Escapes control characters and literal "_xHHHH_" texts as the spreadsheet does in names.
std::string Escape(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = name[i];
    // Only the leading underscore is replaced: the plain text "_x000a_" becomes "_x005f_x000a_",
    // which Unescape turns back into the same text instead of a line break.
    bool literal = c == '_' && i + 6 < name.size() && name[i + 1] == 'x' && name[i + 6] == '_';
    if (c < 0x20 || literal) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_x%04x_", literal ? '_' : c);
      out += buf;
      if (literal) continue;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Parses "A1:D5" into its corners.
bool ParseArea(std::string_view text, CellRef& first, CellRef& last) {
  size_t colon = text.find(':');
  // A single cell is both corners of its area.
  if (colon == std::string_view::npos) return ParseCellRef(text, first) && ParseCellRef(text, last);
  return ParseCellRef(text.substr(0, colon), first) && ParseCellRef(text.substr(colon + 1), last);
}

}  // namespace

int HeaderColumnAt(pugi::xml_node root, const CellRef& ref) {
  // A missing headerRowCount counts as having a header row; an explicit 0 means there is none.
  if (root.attribute("headerRowCount") && root.attribute("headerRowCount").as_int() == 0) return -1;
  CellRef first, last;
  if (!ParseArea(root.attribute("ref").value(), first, last)) return -1;
  if (ref.row != first.row || ref.column < first.column || ref.column > last.column) return -1;
  // With the area "B3:D9", cell C3 gives 3 - 2 = 1. The area may be wider than the list of
  // columns, hence the lookup that follows.
  int column = ref.column - first.column;
  return ColumnNode(root, column) ? column : -1;
}

std::string TableColumnName(pugi::xml_node root, int column) {
  return Unescape(ColumnNode(root, column).attribute("name").value());
}

std::string UniqueColumnName(pugi::xml_node root, int column, const std::string& wanted) {
  std::string base = wanted.empty() ? "Column" + std::to_string(column + 1) : wanted;
  auto taken = [&](const std::string& name) {
    std::string folded = FoldCase(name);
    int index = 0;
    for (pugi::xml_node node : root.child("tableColumns").children("tableColumn")) {
      // index++ has to stay first in the condition so that it counts each node. The column itself
      // is passed over, so it may keep its own name.
      if (index++ != column && FoldCase(Unescape(node.attribute("name").value())) == folded)
        return true;
    }
    return false;
  };
  std::string name = base;
  // The number goes on base, not on the last try: "Total", "Total2", "Total3". An empty header in
  // column 0 gives "Column1", then "Column12".
  for (int n = 2; taken(name); ++n) name = base + std::to_string(n);
  return name;
}

void SetTableColumnName(pugi::xml_node root, int column, const std::string& name) {
  // For a column that does not exist the node is empty, and pugixml ignores the calls on it.
  pugi::xml_node node = ColumnNode(root, column);
  if (!node.attribute("name")) node.append_attribute("name");
  node.attribute("name").set_value(Escape(name).c_str());
}

}  // namespace rimbalo::xlsx
