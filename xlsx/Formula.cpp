#include "xlsx/Formula.h"

#include <algorithm>
#include <functional>

#include "xlsx/CaseFolding.h"
#include "xlsx/SheetName.h"

namespace rimbalo::xlsx {

namespace {

// A sheet prefix found in a formula: bytes [begin, end) hold the names and the '!'.
struct SheetPrefix {
  size_t begin = 0;
  size_t end = 0;
  std::vector<std::string> names;  // one, or two for a 3-D reference "A:B!"
};

// Whether `c` may stand inside an unquoted name.
bool IsNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '\\' || c >= 0x80;
}

// Whether a name (sheet, table, function) may start with `c`.
bool IsNameStart(unsigned char c) {
  return IsNameByte(c) && !(c >= '0' && c <= '9') && c != '.';
}

// The position just past the run of name bytes starting at `i`.
size_t NameRunEnd(std::string_view f, size_t i) {
  while (i < f.size() && IsNameByte(f[i])) ++i;
  return i;
}

// Splits "A:B" into its sheet names (a sheet name never holds ':').
std::vector<std::string> SplitRange(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return {text};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// The position just past the bracket group opening at `i`. Inside structured references an
// apostrophe escapes the next character ("[Col'[1']]"). Past the end when unclosed.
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

// The position just past the closing `quote` of the literal opening at `i` (a doubled quote
// stands for itself); past the end when unclosed.
size_t SkipQuoted(std::string_view f, size_t i, char quote) {
  for (++i; i < f.size(); ++i) {
    if (f[i] != quote) continue;
    if (i + 1 < f.size() && f[i + 1] == quote) {
      ++i;
    } else {
      break;
    }
  }
  return i + 1;
}

// One piece of a formula as both reference scanners see it.
struct Token {
  enum Kind {
    kText,      // "..." string literal
    kQuoted,    // '...' quoted sheet name (or workbook and sheet)
    kBrackets,  // [...] workbook index or structured reference, nested brackets included
    kName,      // a run of name bytes starting with a letter, '_', a backslash or non-ASCII
    kOther,     // any other single byte
  };
  Kind kind = kOther;
  size_t begin = 0;
  size_t end = 0;      // clamped to the formula's size
  bool closed = true;  // a literal or bracket group found its closing character
};

// Splits a formula into tokens, skipping the insides of literals and brackets, so that
// neither a string nor a structured reference is mistaken for a sheet or table name.
class FormulaTokenizer {
 public:
  explicit FormulaTokenizer(std::string_view formula) : f_(formula) {}

  // Reads the next token; false at the end.
  bool Next(Token& token) {
    if (pos_ >= f_.size()) return false;
    token.begin = pos_;
    char c = f_[pos_];
    size_t end = pos_ + 1;
    if (c == '"' || c == '\'') {
      token.kind = c == '"' ? Token::kText : Token::kQuoted;
      end = SkipQuoted(f_, pos_, c);
    } else if (c == '[') {
      token.kind = Token::kBrackets;
      end = SkipBrackets(f_, pos_);
    } else if (IsNameStart(c)) {
      token.kind = Token::kName;
      end = NameRunEnd(f_, pos_);
    } else {
      token.kind = Token::kOther;
    }
    token.closed = end <= f_.size();
    token.end = pos_ = std::min(end, f_.size());
    return true;
  }
  // Whether the byte at `i` is `c`.
  bool At(size_t i, char c) const { return i < f_.size() && f_[i] == c; }
  // Continues reading at `pos` (a scanner that took more than one token as one).
  void ResumeAt(size_t pos) { pos_ = pos; }

 private:
  std::string_view f_;
  size_t pos_ = 0;
};

// The name inside a quoted token, doubled apostrophes undone.
std::string Unquote(std::string_view f, const Token& quoted) {
  std::string text;
  size_t end = quoted.closed ? quoted.end - 1 : quoted.end;
  for (size_t i = quoted.begin + 1; i < end; ++i) {
    text += f[i];
    if (f[i] == '\'') ++i;
  }
  return text;
}

// Calls `visit` for every sheet prefix of this workbook in `f`, skipping string literals
// and references into other workbooks ("[1]Sheet1!A1").
void ForEachSheetPrefix(std::string_view f, const std::function<void(const SheetPrefix&)>& visit) {
  FormulaTokenizer tokens(f);
  Token t;
  bool external = false;  // the next prefix belongs to another workbook
  while (tokens.Next(t)) {
    switch (t.kind) {
      case Token::kBrackets:
        external = true;
        break;
      case Token::kQuoted:
        if (tokens.At(t.end, '!') && !external) {
          std::string text = Unquote(f, t);
          if (!text.empty() && text[0] != '[') visit({t.begin, t.end + 1, SplitRange(text)});
        }
        external = false;
        break;
      case Token::kName: {
        size_t end = t.end;
        if (tokens.At(end, ':')) {  // a 3-D reference "Sheet1:Sheet3!"
          size_t second = NameRunEnd(f, end + 1);
          if (tokens.At(second, '!') && second > end + 1) {
            end = second;
            tokens.ResumeAt(end);
          }
        }
        if (tokens.At(end, '!') && !external) {
          visit({t.begin, end + 1, SplitRange(std::string(f.substr(t.begin, end - t.begin)))});
        }
        external = false;
        break;
      }
      case Token::kText:
        external = false;
        break;
      case Token::kOther:
        if (f[t.begin] != ']') external = false;
        break;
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
  FormulaTokenizer tokens(f);
  Token t;
  bool qualified = false;  // the next name follows "Sheet!" or "[1]"
  while (tokens.Next(t)) {
    switch (t.kind) {
      case Token::kText:
        qualified = false;
        break;
      case Token::kQuoted:
        qualified = tokens.At(t.end, '!');
        break;
      case Token::kBrackets:
        qualified = true;
        break;
      case Token::kName: {
        TableRef ref;
        ref.nameBegin = t.begin;
        ref.nameEnd = ref.specBegin = ref.specEnd = t.end;
        bool call = tokens.At(t.end, '(') || tokens.At(t.end, '!') || tokens.At(t.end, ':');
        if (tokens.At(t.end, '[')) {
          Token spec;
          tokens.Next(spec);
          ref.specBegin = spec.begin + 1;
          ref.specEnd = spec.closed ? spec.end - 1 : f.size();
        }
        if (!qualified && !call) visit(ref);
        qualified = false;
        break;
      }
      case Token::kOther:
        if (f[t.begin] == '!') {
          qualified = true;
        } else if (f[t.begin] != ' ') {
          qualified = false;
        }
        break;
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
