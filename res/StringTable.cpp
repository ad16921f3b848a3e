/*
 * Looks up message texts by id in a table built at compile time and fills their placeholders with
 * given values.
 */
#include "res/StringTable.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rimbalo {
namespace {

struct Entry {
  int id;
  std::string_view text;
};

constexpr Entry kEntries[] = {
#define RIMBALO_STRING(id, name, text) {id, text},
#include "res/string_table.inc"
#undef RIMBALO_STRING
};

}  // namespace

std::optional<std::string_view> LookupString(int id) {
  for (const Entry& e : kEntries) {
    if (e.id == id) return e.text;
  }
  return std::nullopt;
}

std::string FormatString(int id, std::initializer_list<std::string> values) {
  const auto text = LookupString(id);
  if (!text) return {};
  std::string out;
  size_t from = 0;
  for (const std::string& value : values) {
    // A % not followed by s or d stays as text: "5% of %d" with "3" gives "5% of 3".
    size_t at = text->find('%', from);
    while (at != std::string_view::npos && at + 1 < text->size() && (*text)[at + 1] != 's' &&
           (*text)[at + 1] != 'd') {
      at = text->find('%', at + 1);
    }
    // Surplus values are dropped; with too few, the leftover placeholders stay in the result.
    if (at == std::string_view::npos || at + 1 >= text->size()) break;
    out.append(text->substr(from, at - from));
    out += value;
    from = at + 2;
  }
  out.append(text->substr(from));
  return out;
}

}  // namespace rimbalo
