#include "xlsx/SheetRows.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Utf8Path.h"
#include "base/Utf8Text.h"
#include "base/XmlName.h"
#include "res/StringTable.h"
#include "res/Ids.h"
#include "xlsx/CellRef.h"
#include "xlsx/PartStore.h"
#include "xlsx/Relationships.h"

namespace rimbalo::xlsx {
namespace {

// A data workbook has a handful of parts; thousands are no data file.
constexpr size_t kMaxEntries = 10000;
constexpr long kMaxRow = 1048576;

// Appends `text` with its XML character references resolved.
void AppendUnescaped(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size();) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, amp - i));
    const size_t semi = text.find(';', amp);
    if (semi == std::string_view::npos) {
      out.append(text.substr(amp));
      return;
    }
    const std::string_view name = text.substr(amp + 1, semi - amp - 1);
    unsigned long cp = 0;
    if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "amp") {
      out += '&';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const char* first = name.data() + (hex ? 2 : 1);
      const auto [end, ec] = std::from_chars(first, name.data() + name.size(), cp, hex ? 16 : 10);
      if (ec != std::errc() || end != name.data() + name.size() || cp == 0 || cp > 0x10FFFF ||
          (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
      }
      AppendUtf8(out, cp);
    } else {
      out.append(text.substr(amp, semi + 1 - amp));  // unknown: kept as written
    }
    i = semi + 1;
  }
}

// The text of a number cell's stored value: the shortest decimal that reads back as the
// same double, without an exponent where the spreadsheet would show none.
std::string NumberText(std::string_view stored) {
  double value = 0;
  const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  if (ec != std::errc() || end != stored.data() + stored.size() || !std::isfinite(value)) {
    return std::string(stored);
  }
  if (value == 0) return "0";  // -0 too
  char buffer[400];
  const double size = std::fabs(value);
  const auto format =
      size >= 1e-9 && size < 1e21 ? std::chars_format::fixed : std::chars_format::general;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return std::string(buffer, result.ptr);
}

// The texts of the shared strings part: each item's text runs joined, phonetic guides left
// out (they are readings, not what the cell shows).
std::vector<std::string> SharedStrings(PartStore& store, Part* part) {
  std::vector<std::string> strings;
  if (!part) return strings;
  struct Collector {
    static void Text(pugi::xml_node node, std::string& out) {
      for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = LocalName(child.name());
        if (std::strcmp(name, "t") == 0) {
          out += child.text().get();
        } else if (std::strcmp(name, "r") == 0) {
          Text(child, out);
        }
      }
    }
  };
  for (pugi::xml_node item : store.Xml(*part).document_element().children()) {
    if (item.type() != pugi::node_element || !HasLocalName(item.name(), "si")) continue;
    strings.emplace_back();
    Collector::Text(item, strings.back());
  }
  return strings;
}

// Walks a worksheet's XML once, without building a tree of it (a sheet of 100,000 rows
// would take gigabytes as one), and hands out its rows.
class SheetScanner {
 public:
  SheetScanner(std::string_view xml, const std::vector<std::string>& strings, int columns,
               const std::function<void(std::span<const std::string_view>)>& row)
      : xml_(xml),
        strings_(strings),
        columns_(columns),
        row_(row),
        cells_(columns),
        views_(columns) {}

  // Scans the whole part; false when it is not well-formed enough to read.
  bool Scan();
  int Width() const { return width_; }

 private:
  // Handles a start tag (`empty` when it closes itself) or an end tag.
  void Start(std::string_view name, std::string_view attributes, bool empty);
  void End(std::string_view name);
  void EndCell();
  void EndRow();
  static std::string_view Attribute(std::string_view attributes, std::string_view name);

  std::string_view xml_;
  const std::vector<std::string>& strings_;
  int columns_;
  const std::function<void(std::span<const std::string_view>)>& row_;
  std::vector<std::string> cells_;
  std::vector<std::string_view> views_;
  bool inSheetData_ = false;
  bool inRow_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inInline_ = false;  // inside <is>
  int phonetic_ = 0;       // depth inside <rPh>
  bool inText_ = false;    // a <t> of an inline string
  long rowNumber_ = 0;     // of the row in hand
  long lastRow_ = 0;       // the last row handed out
  long blankRows_ = 0;     // rows without values since, waiting for one with a value
  int column_ = 0;         // 1-based, of the cell in hand
  int rowColumns_ = 0;     // cells stored in the row in hand
  bool rowHasValue_ = false;
  std::string type_;
  std::string value_;
  std::string inline_;
  int width_ = 0;
  bool malformed_ = false;
};

bool SheetScanner::Scan() {
  size_t i = 0;
  while (i < xml_.size()) {
    const size_t lt = xml_.find('<', i);
    const size_t textEnd = lt == std::string_view::npos ? xml_.size() : lt;
    if (textEnd > i && (inValue_ || inText_)) {
      AppendUnescaped(xml_.substr(i, textEnd - i), inValue_ ? value_ : inline_);
    }
    if (lt == std::string_view::npos) break;
    const std::string_view rest = xml_.substr(lt);
    if (rest.starts_with("<!--")) {
      const size_t end = xml_.find("-->", lt + 4);
      if (end == std::string_view::npos) return false;
      i = end + 3;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      const size_t end = xml_.find("]]>", lt + 9);
      if (end == std::string_view::npos) return false;
      if (inValue_ || inText_)
        (inValue_ ? value_ : inline_).append(xml_.substr(lt + 9, end - lt - 9));
      i = end + 3;
      continue;
    }
    if (rest.starts_with("<?") || rest.starts_with("<!")) {
      const size_t end = xml_.find('>', lt);
      if (end == std::string_view::npos) return false;
      i = end + 1;
      continue;
    }
    // A tag: its end is the first '>' outside quoted attribute values.
    size_t end = lt + 1;
    char quote = 0;
    for (; end < xml_.size(); ++end) {
      const char c = xml_[end];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (end >= xml_.size()) return false;
    std::string_view tag = xml_.substr(lt + 1, end - lt - 1);
    i = end + 1;
    if (tag.starts_with('/')) {
      tag.remove_prefix(1);
      const size_t nameEnd = tag.find_first_of(" \t\r\n");
      const std::string_view name = tag.substr(0, nameEnd);
      End(name);
      if (HasLocalName(std::string(name).c_str(), "sheetData")) break;  // nothing after matters
      continue;
    }
    const bool empty = tag.ends_with('/');
    if (empty) tag.remove_suffix(1);
    const size_t nameEnd = std::min(tag.find_first_of(" \t\r\n"), tag.size());
    Start(tag.substr(0, nameEnd), tag.substr(nameEnd), empty);
    if (malformed_) return false;
  }
  return true;
}

std::string_view SheetScanner::Attribute(std::string_view attributes, std::string_view name) {
  size_t at = 0;
  while (at < attributes.size()) {
    const size_t eq = attributes.find('=', at);
    if (eq == std::string_view::npos) return {};
    std::string_view key = attributes.substr(at, eq - at);
    while (!key.empty() && std::strchr(" \t\r\n", key.front())) key.remove_prefix(1);
    while (!key.empty() && std::strchr(" \t\r\n", key.back())) key.remove_suffix(1);
    size_t open = eq + 1;
    while (open < attributes.size() && std::strchr(" \t\r\n", attributes[open])) ++open;
    if (open >= attributes.size()) return {};
    const char quote = attributes[open];
    if (quote != '"' && quote != '\'') return {};
    const size_t close = attributes.find(quote, open + 1);
    if (close == std::string_view::npos) return {};
    if (key == name) return attributes.substr(open + 1, close - open - 1);
    at = close + 1;
  }
  return {};
}

void SheetScanner::Start(std::string_view qualified, std::string_view attributes, bool empty) {
  const size_t colon = qualified.rfind(':');
  const std::string_view name =
      colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  if (name == "sheetData") {
    inSheetData_ = !empty;
    return;
  }
  if (!inSheetData_) return;
  if (name == "row") {
    long number = rowNumber_ + 1;
    const std::string_view r = Attribute(attributes, "r");
    long parsed = 0;
    if (!r.empty() && std::from_chars(r.data(), r.data() + r.size(), parsed).ec == std::errc() &&
        parsed > rowNumber_) {
      number = parsed;
    }
    // Past the spreadsheet's last row: no sheet, and the gap before it must not be filled.
    if (number > kMaxRow) {
      malformed_ = true;
      return;
    }
    rowNumber_ = number;
    inRow_ = !empty;
    rowColumns_ = 0;
    rowHasValue_ = false;
    column_ = 0;
    for (std::string& cell : cells_) cell.clear();
    if (empty) EndRow();
    return;
  }
  if (!inRow_) return;
  if (name == "c") {
    int column = column_ + 1;
    CellRef ref;
    const std::string_view r = Attribute(attributes, "r");
    if (!r.empty() && ParseCellRef(r, ref)) column = ref.column;
    column_ = column;
    type_ = Attribute(attributes, "t");
    value_.clear();
    inline_.clear();
    inCell_ = !empty;
    if (empty) EndCell();
    return;
  }
  if (!inCell_) return;
  if (name == "v" && !empty) {
    inValue_ = true;
  } else if (name == "is" && !empty) {
    inInline_ = true;
  } else if (name == "rPh" && !empty && inInline_) {
    ++phonetic_;
  } else if (name == "t" && !empty && inInline_ && phonetic_ == 0) {
    inText_ = true;
  }
}

void SheetScanner::End(std::string_view qualified) {
  const size_t colon = qualified.rfind(':');
  const std::string_view name =
      colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  if (name == "sheetData") {
    inSheetData_ = false;
  } else if (name == "v") {
    inValue_ = false;
  } else if (name == "t") {
    inText_ = false;
  } else if (name == "rPh") {
    if (phonetic_ > 0) --phonetic_;
  } else if (name == "is") {
    inInline_ = false;
  } else if (name == "c" && inCell_) {
    inCell_ = false;
    EndCell();
  } else if (name == "row" && inRow_) {
    inRow_ = false;
    EndRow();
  }
}

void SheetScanner::EndCell() {
  inValue_ = inText_ = inInline_ = false;
  phonetic_ = 0;
  if (column_ < 1 || column_ > columns_) return;
  std::string& cell = cells_[static_cast<size_t>(column_ - 1)];
  if (type_ == "s") {
    size_t index = 0;
    const auto [end, ec] = std::from_chars(value_.data(), value_.data() + value_.size(), index);
    cell = ec == std::errc() && index < strings_.size() ? strings_[index] : std::string();
  } else if (type_ == "inlineStr") {
    cell = inline_;
  } else if (type_ == "b") {
    cell = value_.empty() ? "" : (value_ == "0" ? "FALSE" : "TRUE");
  } else if (type_ == "e") {
    cell.clear();  // an error shows as nothing a figure could be read from
  } else if (type_ == "str" || type_ == "d") {
    cell = value_;
  } else {
    cell = value_.empty() ? std::string() : NumberText(value_);
  }
  if (!cell.empty()) {
    rowHasValue_ = true;
    rowColumns_ = std::max(rowColumns_, column_);
  }
}

void SheetScanner::EndRow() {
  if (!rowHasValue_) return;
  // The rows before this one that hold no value come first, as the blank lines a CSV of
  // the sheet would have.
  const std::span<const std::string_view> none;
  for (long blank = lastRow_ + 1; blank < rowNumber_; ++blank) row_(none);
  lastRow_ = rowNumber_;
  for (int c = 0; c < rowColumns_; ++c)
    views_[static_cast<size_t>(c)] = cells_[static_cast<size_t>(c)];
  width_ = std::max(width_, rowColumns_);
  row_(std::span<const std::string_view>(views_.data(), static_cast<size_t>(rowColumns_)));
}

}  // namespace

int ReadFirstSheetRows(const std::filesystem::path& file, int columns,
                       const std::function<void(std::span<const std::string_view>)>& row) {
  PartStore store(file);
  if (store.Parts().size() > kMaxEntries) {
    throw Error(FormatString(msg::kTooManyParts, {PathToUtf8(file)}));
  }
  std::string workbookName;
  for (const Relationship& rel : ReadRelationships(store, "")) {
    if (TypeKind(rel.type) == "officeDocument" && workbookName.empty()) {
      workbookName = ResolveTarget("", rel.target);
    }
  }
  Part* workbook = workbookName.empty() ? nullptr : store.Find(workbookName);
  if (!workbook) throw NotWorkbookError(FormatString(msg::kNotWorkbook, {PathToUtf8(file)}));

  std::string sheetName, sharedName;
  const std::vector<Relationship> rels = ReadRelationships(store, workbookName);
  for (const Relationship& rel : rels) {
    if (TypeKind(rel.type) == "sharedStrings") sharedName = ResolveTarget(workbookName, rel.target);
  }
  // The first worksheet the user sees: hidden ones are passed over while a visible one is left.
  std::string firstHidden;
  pugi::xml_node sheets;
  for (pugi::xml_node child : store.Xml(*workbook).document_element().children()) {
    if (HasLocalName(child.name(), "sheets")) sheets = child;
  }
  for (pugi::xml_node sheet : sheets.children()) {
    if (!HasLocalName(sheet.name(), "sheet")) continue;
    std::string relId;
    for (pugi::xml_attribute attribute : sheet.attributes()) {
      if (HasLocalName(attribute.name(), "id") && std::strchr(attribute.name(), ':')) {
        relId = attribute.value();
      }
    }
    for (const Relationship& rel : rels) {
      if (rel.id != relId || TypeKind(rel.type) != "worksheet") continue;
      const std::string part = ResolveTarget(workbookName, rel.target);
      const std::string state = sheet.attribute("state").value();
      if (state == "hidden" || state == "veryHidden") {
        if (firstHidden.empty()) firstHidden = part;
      } else if (sheetName.empty()) {
        sheetName = part;
      }
    }
  }
  if (sheetName.empty()) sheetName = firstHidden;
  Part* sheet = sheetName.empty() ? nullptr : store.Find(sheetName);
  if (!sheet) throw Error(FormatString(msg::kNoWorksheet, {PathToUtf8(file)}));

  const std::vector<std::string> strings =
      SharedStrings(store, sharedName.empty() ? nullptr : store.Find(sharedName));
  // Read straight from the zip, so a big sheet is held once and not kept in the store too.
  std::string xml;
  const ZipReader zip(file);
  for (size_t i = 0; i < zip.Entries().size(); ++i) {
    if (zip.Entries()[i].name == sheetName) {
      xml = zip.Read(i);
      break;
    }
  }
  SheetScanner scanner(xml, strings, columns, row);
  if (!scanner.Scan()) {
    throw Error(FormatString(msg::kSheetXmlBroken, {PathToUtf8(file), sheetName}));
  }
  return scanner.Width();
}

}  // namespace rimbalo::xlsx
