#pragma once
#include <string_view>

namespace rimbalo {

// The text of --help: every option, in Japanese and English.
std::string_view UsageText();

}  // namespace rimbalo
