/*
 * Checks, quotes and numbers sheet names. Checking and copying hand case-folded names to the
 * caller's `taken`, so names that differ only in case collide, and both keep to 31 UTF-16 units.
 * Quoting works on bytes and asks LooksLikeReference whether an otherwise plain name would be
 * misread in a formula.
 */
#include "xlsx/SheetName.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "xlsx/CaseFolding.h"
#include "res/StringTable.h"
#include "res/Ids.h"
#include "base/Utf8Text.h"

namespace rimbalo::xlsx {

std::string SheetNameProblem(std::string_view name,
                             const std::function<bool(const std::string&)>& taken) {
  long length = Utf16Length(name);
  const std::string quoted(name);
  if (length < 0) return FormatString(msg::kSheetNameNotUtf8, {});
  if (length == 0) return FormatString(msg::kSheetNameEmpty, {});
  if (length > 31) return FormatString(msg::kSheetNameTooLong, {quoted});
  for (unsigned char c : name) {
    if (c < 0x20) return FormatString(msg::kSheetNameHasControl, {quoted});
    if (std::string_view(":\\/?*[]").find(static_cast<char>(c)) != std::string_view::npos)
      return FormatString(msg::kSheetNameHasForbidden, {quoted});
  }
  // front() and back() need a non-empty name, which the length check above ensures.
  if (name.front() == '\'' || name.back() == '\'')
    return FormatString(msg::kSheetNameApostrophe, {quoted});
  std::string folded = FoldCase(name);
  if (folded == "history") return FormatString(msg::kSheetNameReserved, {quoted});
  if (taken(folded)) return FormatString(msg::kSheetNameTaken, {quoted});
  return {};
}

// Whether `name` could be read as a cell reference (A1 or R1C1 style) or a boolean.
static bool LooksLikeReference(std::string_view name) {
  std::string upper;
  for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  if (upper == "TRUE" || upper == "FALSE") return true;
  size_t i = 0;
  while (i < upper.size() && upper[i] >= 'A' && upper[i] <= 'Z') ++i;
  size_t letters = i;
  while (i < upper.size() && upper[i] >= '0' && upper[i] <= '9') ++i;
  // One to three letters and then digits up to the end: "AB12" matches, while "ABCD1" has too many
  // letters and "AB" has no digits.
  if (i == upper.size() && letters >= 1 && letters <= 3 && letters < upper.size()) return true;
  // R, C, R1, C1, R1C1 and the like.
  i = 0;
  auto digits = [&] {
    while (i < upper.size() && upper[i] >= '0' && upper[i] <= '9') ++i;
  };
  if (i < upper.size() && upper[i] == 'R') {
    ++i;
    digits();
  }
  if (i < upper.size() && upper[i] == 'C') {
    ++i;
    digits();
  }
  // Both halves are optional, so "R", "C5" and "R1C1" are used up completely and match, while
  // "Rate" stops after the R and does not.
  return i == upper.size();
}

std::string QuoteSheetName(std::string_view name) {
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && !LooksLikeReference(name);
  for (char c : name) {
    // Every byte of a non-ASCII character fails this test, so such names are quoted.
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) plain = false;
  }
  if (plain) return std::string(name);
  std::string out = "'";
  for (char c : name) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string CopySheetName(std::string_view source,
                          const std::function<bool(const std::string&)>& taken,
                          std::unordered_map<std::string, int>* hints) {
  // A copy of "X (2)" is numbered from X again, as the spreadsheet does.
  std::string base(source);
  if (base.size() > 4 && base.back() == ')') {
    size_t open = base.rfind(" (");
    // Requires at least one character between the parentheses: "Data ()" keeps its full name as
    // the base, while "Data (7)" is cut to "Data".
    if (open != std::string::npos && open + 3 < base.size()) {
      bool digits = true;
      for (size_t i = open + 2; i + 1 < base.size(); ++i)
        digits = digits && base[i] >= '0' && base[i] <= '9';
      if (digits) base.resize(open);
    }
  }
  int first = 2;
  // A base not seen before gets a hint of 0, which max raises to 2.
  if (hints) first = std::max(first, (*hints)[base]);
  for (int n = first;; ++n) {
    std::string suffix = " (" + std::to_string(n) + ")";
    // The suffix is ASCII, so its byte count equals its UTF-16 length: " (2)" leaves 27 units for
    // the base and " (10)" leaves 26.
    std::string candidate = CutToUtf16Units(base, 31 - static_cast<long>(suffix.size())) + suffix;
    if (!taken(FoldCase(candidate))) {
      // The hint is stored under the uncut base, and the next copy starts after the number just
      // returned: handing out "Data (3)" stores 4.
      if (hints) (*hints)[base] = n + 1;
      return candidate;
    }
  }
}

}  // namespace rimbalo::xlsx
