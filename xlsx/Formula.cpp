#include "xlsx/Formula.h"

#include <functional>

#include "xlsx/SheetName.h"
#include "xlsx/Utf8.h"

namespace rimbalo::xlsx {

namespace {

// A sheet prefix found in a formula: bytes [begin, end) hold the names and the '!'.
struct SheetPrefix {
  size_t begin = 0;
  size_t end = 0;
  std::vector<std::string> names;  // one, or two for a 3-D reference "A:B!"
};

bool IsNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '\\' || c >= 0x80;
}

// Splits "A:B" into its sheet names (a sheet name never holds ':').
std::vector<std::string> SplitRange(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return {text};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// The position just past the bracket group opening at `i`. Inside structured references an
// apostrophe escapes the next character ("[Col'[1']]").
size_t SkipBrackets(std::string_view f, size_t i) {
  int depth = 0;
  for (; i < f.size(); ++i) {
    if (f[i] == '\'') {
      ++i;
      continue;
    }
    if (f[i] == '[') ++depth;
    if (f[i] == ']' && --depth == 0) break;
  }
  return i + 1;
}

// Calls `visit` for every sheet prefix of this workbook in `f`, skipping string literals
// and references into other workbooks ("[1]Sheet1!A1").
void ForEachSheetPrefix(std::string_view f, const std::function<void(const SheetPrefix&)>& visit) {
  size_t i = 0;
  bool external = false;  // the next prefix belongs to another workbook
  while (i < f.size()) {
    unsigned char c = f[i];
    if (c == '"') {
      for (++i; i < f.size(); ++i) {
        if (f[i] == '"') {
          if (i + 1 < f.size() && f[i + 1] == '"') {
            ++i;
          } else {
            break;
          }
        }
      }
      ++i;
      external = false;
    } else if (c == '[') {
      i = SkipBrackets(f, i);
      external = true;
    } else if (c == '\'') {
      size_t begin = i;
      std::string text;
      for (++i; i < f.size(); ++i) {
        if (f[i] == '\'') {
          if (i + 1 < f.size() && f[i + 1] == '\'') {
            text += '\'';
            ++i;
          } else {
            break;
          }
        } else {
          text += f[i];
        }
      }
      ++i;  // past the closing quote
      if (i < f.size() && f[i] == '!' && !external && !text.empty() && text[0] != '[') {
        visit({begin, i + 1, SplitRange(text)});
      }
      external = false;
    } else if (IsNameByte(c) && !(c >= '0' && c <= '9') && c != '.') {
      size_t begin = i;
      while (i < f.size() && IsNameByte(f[i])) ++i;
      std::string text(f.substr(begin, i - begin));
      if (i < f.size() && f[i] == ':') {
        size_t j = i + 1;
        while (j < f.size() && IsNameByte(f[j])) ++j;
        if (j < f.size() && f[j] == '!' && j > i + 1) {
          text = std::string(f.substr(begin, j - begin));
          i = j;
        }
      }
      if (i < f.size() && f[i] == '!' && !external) visit({begin, i + 1, SplitRange(text)});
      external = false;
    } else {
      ++i;
      if (c != ']') external = false;
    }
  }
}

// A table named in a formula: bytes [nameBegin, nameEnd) hold its name, [specBegin, specEnd)
// what stands inside its outer brackets (empty for a bare table name).
struct TableRef {
  size_t nameBegin = 0, nameEnd = 0;
  size_t specBegin = 0, specEnd = 0;
};

// Calls `visit` for every table name in `f` that is not qualified by a sheet or another
// workbook: "Table1[[#This Row],[Col]]", "Table1[Amount]", and bare "Table1".
void ForEachTableRef(std::string_view f, const std::function<void(const TableRef&)>& visit) {
  size_t i = 0;
  bool qualified = false;  // the next name follows "Sheet!" or "[1]"
  while (i < f.size()) {
    unsigned char c = f[i];
    if (c == '"') {
      for (++i; i < f.size(); ++i) {
        if (f[i] == '"') {
          if (i + 1 < f.size() && f[i + 1] == '"') {
            ++i;
          } else {
            break;
          }
        }
      }
      ++i;
      qualified = false;
    } else if (c == '\'') {
      for (++i; i < f.size(); ++i) {
        if (f[i] == '\'') {
          if (i + 1 < f.size() && f[i + 1] == '\'') {
            ++i;
          } else {
            break;
          }
        }
      }
      ++i;
      qualified = i < f.size() && f[i] == '!';
    } else if (c == '[') {
      i = SkipBrackets(f, i);
      qualified = true;
    } else if (c == '!') {
      ++i;
      qualified = true;
    } else if (IsNameByte(c) && !(c >= '0' && c <= '9') && c != '.') {
      TableRef ref;
      ref.nameBegin = i;
      while (i < f.size() && IsNameByte(f[i])) ++i;
      ref.nameEnd = ref.specBegin = ref.specEnd = i;
      bool call = i < f.size() && (f[i] == '(' || f[i] == '!' || f[i] == ':');
      if (i < f.size() && f[i] == '[') {
        size_t end = SkipBrackets(f, i);
        ref.specBegin = i + 1;
        ref.specEnd = end > ref.specBegin && end <= f.size() ? end - 1 : f.size();
        i = end;
      }
      if (!qualified && !call) visit(ref);
      qualified = false;
    } else {
      ++i;
      if (c != ' ') qualified = false;
    }
  }
}

// The column name of one structured-reference item with its escapes removed ("Col'#1" →
// "Col#1"); empty for special items ("#This Row").
std::string ColumnOfItem(std::string_view item) {
  std::string out;
  if (!item.empty() && item[0] == '#') return out;
  for (size_t i = 0; i < item.size(); ++i) {
    if (item[i] == '\'' && i + 1 < item.size()) ++i;
    out += item[i];
  }
  return out;
}

// Calls `visit` with the byte range of every column name in the inside of a table's
// brackets: "[#This Row],[A]:[B]", "Amount", "@Amount", "@[Unit price]".
void ForEachColumnItem(std::string_view f, size_t begin, size_t end,
                       const std::function<void(size_t, size_t)>& visit) {
  size_t i = begin;
  while (i < end && f[i] == ' ') ++i;
  if (i < end && f[i] == '@') ++i;
  if (i >= end) return;
  if (f[i] != '[') {
    if (f[i] != '#') visit(i, end);
    return;
  }
  while (i < end) {
    if (f[i] != '[') {
      ++i;
      continue;
    }
    size_t close = SkipBrackets(f, i);
    if (close > end + 1) return;
    if (f[i + 1] != '#') visit(i + 1, close - 1);
    i = close;
  }
}

// A column name escaped for a structured reference.
std::string EscapeColumn(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '[' || c == ']' || c == '#' || c == '\'') out += '\'';
    out += c;
  }
  return out;
}

}  // namespace

void CollectSheetRefs(std::string_view formula, std::vector<std::string>& folded) {
  ForEachSheetPrefix(formula, [&](const SheetPrefix& prefix) {
    for (const std::string& name : prefix.names) folded.push_back(FoldCase(name));
  });
}

bool RenameSheetRefs(std::string& formula, const std::string& oldFolded, std::string_view newName) {
  if (formula.find('!') == std::string::npos) return false;
  std::string out;
  size_t copied = 0;
  ForEachSheetPrefix(formula, [&](const SheetPrefix& prefix) {
    bool hit = false;
    std::vector<std::string> names = prefix.names;
    for (std::string& name : names) {
      if (FoldCase(name) == oldFolded) {
        name = std::string(newName);
        hit = true;
      }
    }
    if (!hit) return;
    out.append(formula, copied, prefix.begin - copied);
    if (names.size() == 1) {
      out += QuoteSheetName(names[0]);
    } else {
      std::string first = QuoteSheetName(names[0]), second = QuoteSheetName(names[1]);
      if (first == names[0] && second == names[1]) {
        out += first + ":" + second;
      } else {
        std::string both = QuoteSheetName(names[0] + ":" + names[1]);
        out += both;
      }
    }
    out += '!';
    copied = prefix.end;
  });
  if (copied == 0) return false;
  out.append(formula, copied, std::string::npos);
  formula = std::move(out);
  return true;
}

}  // namespace rimbalo::xlsx

namespace rimbalo::xlsx {

bool RenameTableRefs(std::string& formula,
                     const std::unordered_map<std::string, std::string>& renames) {
  if (renames.empty()) return false;
  std::string out;
  size_t copied = 0;
  ForEachTableRef(formula, [&](const TableRef& ref) {
    auto hit = renames.find(
        FoldCase(std::string_view(formula).substr(ref.nameBegin, ref.nameEnd - ref.nameBegin)));
    if (hit == renames.end()) return;
    out.append(formula, copied, ref.nameBegin - copied);
    out += hit->second;
    copied = ref.nameEnd;
  });
  if (copied == 0) return false;
  out.append(formula, copied, std::string::npos);
  formula = std::move(out);
  return true;
}

bool RenameTableColumnRefs(std::string& formula, const std::string& tableFolded,
                           const std::string& oldColumnFolded, std::string_view newColumn) {
  if (formula.find('[') == std::string::npos) return false;
  std::string out;
  size_t copied = 0;
  std::string escaped = EscapeColumn(newColumn);
  ForEachTableRef(formula, [&](const TableRef& ref) {
    if (ref.specBegin == ref.nameEnd) return;
    if (FoldCase(std::string_view(formula).substr(ref.nameBegin, ref.nameEnd - ref.nameBegin)) !=
        tableFolded)
      return;
    ForEachColumnItem(formula, ref.specBegin, ref.specEnd, [&](size_t begin, size_t end) {
      if (FoldCase(ColumnOfItem(std::string_view(formula).substr(begin, end - begin))) !=
          oldColumnFolded)
        return;
      out.append(formula, copied, begin - copied);
      out += escaped;
      copied = end;
    });
  });
  if (copied == 0) return false;
  out.append(formula, copied, std::string::npos);
  formula = std::move(out);
  return true;
}

}  // namespace rimbalo::xlsx
