#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace rimbalo {

// The text of message `id` from the string table, or nothing when the table has no such id.
std::optional<std::string_view> LookupString(int id);

// Message `id` with its %s and %d filled from `values` in order; empty when there is no
// such id.
std::string FormatString(int id, std::initializer_list<std::string> values);

}  // namespace rimbalo
