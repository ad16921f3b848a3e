#pragma once
#include <optional>
#include <string_view>

namespace rimbalo {

// The text of message `id` from the string table, or nothing when the table has no such id.
std::optional<std::string_view> LookupString(int id);

}  // namespace rimbalo
