/*
 * Builds a constant array of ids and texts from res/string_table.inc and scans it in order, so the
 * first entry wins if an id repeats.
 */
#include "data/StringTable.h"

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

}  // namespace rimbalo
