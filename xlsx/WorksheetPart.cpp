/*
 * Reads and writes single cells of a worksheet's XML through an index of its rows and cells. The
 * index is built on first need, and Cell finds a node or creates it in the right place, keeping
 * the index and the sheet's dimension current. A write first gets the cell, then ClearValue
 * refuses it if it would break an array or shared formula and strips the old content, and only
 * then is the new value added. ForgetIndex drops the node handles, and the next access builds them
 * again.
 */
#include "xlsx/WorksheetPart.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Utf8Text.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

// The column takes the low 16 bits, enough for the format's 16384 columns, so no two cells share a
// key: row 2, column 3 gives 2 * 65536 + 3 = 131075.
uint64_t Key(int row, int column) {
  return (static_cast<uint64_t>(row) << 16) | static_cast<uint64_t>(column);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Escapes a cell text for the package: control characters, the non-characters U+FFFE and
// U+FFFF (which XML forbids too) and literal "_xHHHH_" become the _xHHHH_ escapes that
// readers decode back.
std::string EscapeCellText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      // Seven characters such as "_x0001_" and the terminator fill the buffer exactly.
      char buf[8];
      std::snprintf(buf, sizeof buf, "_x%04X_", c);
      out += buf;
    } else if (c == 0xEF && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
      i += 2;
    } else if (c == '_' && i + 6 < text.size() && text[i + 1] == 'x' && IsHexDigit(text[i + 2]) &&
               IsHexDigit(text[i + 3]) && IsHexDigit(text[i + 4]) && IsHexDigit(text[i + 5]) &&
               text[i + 6] == '_') {
      // Escaping the underscore alone is enough: "_x0041_" becomes "_x005F_x0041_", which decodes
      // to the original text and not to "A".
      out += "_x005F_";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

WorksheetPart::WorksheetPart(PartStore& store, Part& part) : store_(store), part_(part) {}

void WorksheetPart::ForgetIndex() {
  indexed_ = false;
  sheetData_ = {};
  // Swapping with an empty container gives the memory back, which clear() need not do for the
  // vector or the hash table's buckets.
  std::map<int, pugi::xml_node>().swap(rows_);
  std::unordered_map<uint64_t, pugi::xml_node>().swap(cells_);
  std::vector<std::pair<CellRef, CellRef>>().swap(arrays_);
}

void WorksheetPart::BuildIndex() {
  if (indexed_) return;
  pugi::xml_node root = store_.Xml(part_).document_element();
  sheetData_ = root.child("sheetData");
  if (!sheetData_) {
    throw Error(FormatString(msg::kNotWorksheet, {part_.name}));
  }
  int row = 0;
  for (pugi::xml_node r : sheetData_.children("row")) {
    // A row without a number follows the one before it. Numbers have to rise strictly, so a
    // duplicate or misplaced row is refused; Cell relies on this order to place new rows.
    int number = r.attribute("r").as_int(row + 1);
    if (number <= row || number > 1048576) {
      throw Error(FormatString(msg::kBadRowNumber, {part_.name, std::to_string(number)}));
    }
    row = number;
    rows_[row] = r;
    int column = 0;
    for (pugi::xml_node c : r.children("c")) {
      CellRef ref;
      const char* address = c.attribute("r").value();
      if (*address) {
        if (!ParseCellRef(address, ref) || ref.row != row) {
          throw Error(FormatString(msg::kBadCellAddressInPart, {part_.name, std::string(address)}));
        }
      } else {
        // A cell without an address stands one column right of the previous one: after C5 it is
        // D5.
        ref = {row, column + 1};
      }
      column = ref.column;
      cells_[Key(row, column)] = c;
      pugi::xml_node f = c.child("f");
      if (f && std::strcmp(f.attribute("t").value(), "array") == 0) {
        CellRef first, last;
        // Only arrays over more than one cell are recorded; a single-cell array formula can be
        // overwritten like an ordinary one.
        if (ParseRange(f.attribute("ref").value(), first, last) &&
            (first.row != last.row || first.column != last.column))
          arrays_.emplace_back(first, last);
      }
    }
  }
  indexed_ = true;
}

pugi::xml_node WorksheetPart::Cell(const CellRef& ref, bool create) {
  BuildIndex();
  auto found = cells_.find(Key(ref.row, ref.column));
  if (found != cells_.end()) return found->second;
  if (!create) return {};
  // Taken while the cell is still missing, so that Style answers with the row's or column's
  // format. Once the node exists, Style would read the cell's own attribute instead.
  int inherited = Style(ref);
  store_.MutableXml(part_);
  auto rowIt = rows_.lower_bound(ref.row);
  pugi::xml_node row;
  if (rowIt != rows_.end() && rowIt->first == ref.row) {
    row = rowIt->second;
  } else {
    // lower_bound gave the first row at or below the wanted one. With rows 1 and 5, a new row 3
    // goes before row 5; past the last row it is appended.
    row = rowIt == rows_.end() ? sheetData_.append_child("row")
                               : sheetData_.insert_child_before("row", rowIt->second);
    row.append_attribute("r").set_value(ref.row);
    rows_[ref.row] = row;
  }
  // New cells are rare: find the first cell to the right by walking the row.
  pugi::xml_node before;
  int column = 0;
  for (pugi::xml_node c : row.children("c")) {
    CellRef at;
    // Unaddressed cells are counted as in BuildIndex, so both agree on where a cell stands.
    column = ParseCellRef(c.attribute("r").value(), at) ? at.column : column + 1;
    if (column > ref.column) {
      before = c;
      break;
    }
  }
  pugi::xml_node cell = before ? row.insert_child_before("c", before) : row.append_child("c");
  cell.append_attribute("r").set_value(CellName(ref).c_str());
  if (inherited != 0) cell.append_attribute("s").set_value(inherited);
  cells_[Key(ref.row, ref.column)] = cell;
  ExtendDimension(ref);
  return cell;
}

// Grows the stated range just enough to hold the new cell: A1:C3 with E2 becomes A1:E3. A missing
// or unreadable dimension is left as it is.
void WorksheetPart::ExtendDimension(const CellRef& ref) {
  pugi::xml_node dimension = sheetData_.parent().child("dimension");
  if (!dimension) return;
  CellRef first, last;
  if (!ParseRange(dimension.attribute("ref").value(), first, last)) return;
  CellRef a{std::min(first.row, ref.row), std::min(first.column, ref.column)};
  CellRef b{std::max(last.row, ref.row), std::max(last.column, ref.column)};
  std::string value =
      CellName(a) + (a.row == b.row && a.column == b.column ? "" : ":" + CellName(b));
  dimension.attribute("ref").set_value(value.c_str());
}

// Empties a cell for a new value but keeps its address, style and extLst. Both refusals come
// before the first removal, so a refused cell keeps its content.
void WorksheetPart::ClearValue(pugi::xml_node cell, const CellRef& ref) {
  for (const auto& [first, last] : arrays_) {
    if (ref.row >= first.row && ref.row <= last.row && ref.column >= first.column &&
        ref.column <= last.column)
      throw Error(FormatString(msg::kCellInArrayFormula, {CellName(ref)}));
  }
  pugi::xml_node f = cell.child("f");
  if (f && f.attribute("ref") && std::strcmp(f.attribute("t").value(), "shared") == 0) {
    // The master of a shared formula: the other cells of the group would lose theirs.
    CellRef first, last;
    std::string si = f.attribute("si").value();
    if (ParseRange(f.attribute("ref").value(), first, last)) {
      for (int r = first.row; r <= last.row; ++r) {
        for (int c = first.column; c <= last.column; ++c) {
          if (r == ref.row && c == ref.column) continue;
          auto other = cells_.find(Key(r, c));
          if (other == cells_.end()) continue;
          pugi::xml_node of = other->second.child("f");
          // A dependent cell carries the same si but no ref of its own. If none is left in the
          // range, the master may be overwritten.
          if (of && si == of.attribute("si").value() && !of.attribute("ref"))
            throw Error(FormatString(msg::kCellIsSharedFormulaSource, {CellName(ref)}));
        }
      }
    }
  }
  store_.MutableXml(part_);
  for (pugi::xml_node child = cell.first_child(); child;) {
    pugi::xml_node next = child.next_sibling();
    if (std::strcmp(child.name(), "extLst") != 0) cell.remove_child(child);
    child = next;
  }
  // The type and the metadata indexes describe the old value and must not outlive it.
  cell.remove_attribute("t");
  cell.remove_attribute("cm");
  cell.remove_attribute("vm");
}

// The value is checked before Cell can create anything. to_chars writes the shortest text that
// reads back as the same double, whatever the locale: 0.1 is stored as "0.1".
void WorksheetPart::SetNumber(const CellRef& ref, double value) {
  if (!std::isfinite(value)) throw Error(FormatString(msg::kCellNumberInvalid, {CellName(ref)}));
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  pugi::xml_node cell = Cell(ref, true);
  ClearValue(cell, ref);
  // Put first because an extLst kept by ClearValue has to stay behind the value.
  pugi::xml_node v = cell.prepend_child("v");
  v.append_child(pugi::node_pcdata).set_value(std::string(buf, result.ptr).c_str());
}

void WorksheetPart::SetText(const CellRef& ref, const std::string& utf8) {
  // The limit counts UTF-16 units of the text before escaping, so a character outside the basic
  // plane counts as two and an escape adds nothing.
  long length = Utf16Length(utf8);
  if (length < 0) throw Error(FormatString(msg::kCellTextNotUtf8, {CellName(ref)}));
  if (length > 32767) throw Error(FormatString(msg::kCellTextTooLong, {CellName(ref)}));
  pugi::xml_node cell = Cell(ref, true);
  ClearValue(cell, ref);
  cell.append_attribute("t").set_value("inlineStr");
  pugi::xml_node t = cell.prepend_child("is").append_child("t");
  std::string escaped = EscapeCellText(utf8);
  // XML readers may drop white space at the ends unless told to keep it. The empty check must come
  // first, as front() and back() need a character.
  if (!escaped.empty() &&
      (std::strchr(" \t\n\r", escaped.front()) || std::strchr(" \t\n\r", escaped.back())))
    t.append_attribute("xml:space").set_value("preserve");
  t.append_child(pugi::node_pcdata).set_value(escaped.c_str());
}

int WorksheetPart::Style(const CellRef& ref) {
  pugi::xml_node cell = Cell(ref, false);
  if (cell) return cell.attribute("s").as_int(0);
  // A missing cell shows its row's or column's format.
  auto row = rows_.find(ref.row);
  if (row != rows_.end() && row->second.attribute("customFormat").as_bool())
    return row->second.attribute("s").as_int(0);
  // Columns are stored as ranges: an entry with min 2 and max 4 gives its style to B, C and D.
  for (pugi::xml_node col : sheetData_.parent().child("cols").children("col")) {
    if (ref.column >= col.attribute("min").as_int() && ref.column <= col.attribute("max").as_int())
      return col.attribute("style").as_int(0);
  }
  return 0;
}

void WorksheetPart::SetStyle(const CellRef& ref, int xf) {
  pugi::xml_node cell = Cell(ref, true);
  // Needed here too, because Cell returns an existing cell without asking for a mutable document.
  store_.MutableXml(part_);
  pugi::xml_attribute s = cell.attribute("s");
  if (!s)
    s = cell.attribute("r") ? cell.insert_attribute_after("s", cell.attribute("r"))
                            : cell.prepend_attribute("s");
  s.set_value(xf);
}

void WorksheetPart::DropFormulaResults() {
  if (resultsDropped_) return;
  BuildIndex();
  bool any = false;
  for (auto& [key, cell] : cells_) {
    if (!cell.child("f")) continue;
    pugi::xml_node v = cell.child("v");
    if (!v && !cell.attribute("t")) continue;
    // Asked for at the first result found, so a sheet without cached formula results is not marked
    // as changed.
    if (!any) store_.MutableXml(part_);
    any = true;
    if (v) cell.remove_child(v);
    // For a formula cell, t gives the type of the cached result, so it goes together with v.
    cell.remove_attribute("t");
  }
  resultsDropped_ = true;
}

void WorksheetPart::SetTabColor(pugi::xml_node root, uint32_t argb) {
  pugi::xml_node sheetPr = root.child("sheetPr");
  // The schema wants sheetPr as the first child of the worksheet and tabColor as the first child
  // of sheetPr, hence the prepending.
  if (!sheetPr) sheetPr = root.prepend_child("sheetPr");
  pugi::xml_node tabColor = sheetPr.child("tabColor");
  if (!tabColor) tabColor = sheetPr.prepend_child("tabColor");
  while (tabColor.first_attribute()) tabColor.remove_attribute(tabColor.first_attribute());
  // Eight hex digits and the terminator; 0xFFFF0000 becomes "FFFF0000". Old attributes are gone by
  // now, so no theme or indexed colour competes with rgb.
  char rgb[9];
  std::snprintf(rgb, sizeof rgb, "%08X", argb);
  tabColor.append_attribute("rgb").set_value(rgb);
}

// Sheets selected together open as a group in which an edit reaches all of them, so a copy must
// not keep its source's mark.
void WorksheetPart::ClearTabSelected(pugi::xml_node root) {
  for (pugi::xml_node view : root.child("sheetViews").children("sheetView"))
    view.remove_attribute("tabSelected");
}

}  // namespace rimbalo::xlsx
