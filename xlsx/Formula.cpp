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
      int depth = 0;
      for (; i < f.size(); ++i) {
        if (f[i] == '[') ++depth;
        if (f[i] == ']' && --depth == 0) break;
      }
      ++i;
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
