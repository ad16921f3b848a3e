#pragma once
#include <string>
#include <string_view>

namespace rimbalo::xlsx {

// Folds case for name comparison: ASCII, Latin-1, Greek, Cyrillic and full-width Latin.
std::string FoldCase(std::string_view text);

}  // namespace rimbalo::xlsx
