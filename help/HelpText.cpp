#include "help/HelpText.h"

#include <string_view>

namespace rimbalo {
namespace {

constexpr std::string_view kEol = "\r\n";

// Closes a section; no line of the guide holds a form feed.
constexpr std::string_view kEndOfSection = "\f";

constexpr std::string_view kHelpLines[] = {
#define RIMBALO_HELP_END_OF_SECTION kEndOfSection
#include "res/help_text.inc"
#undef RIMBALO_HELP_END_OF_SECTION
};

}  // namespace

std::string HelpSeparator() {
  return "  " + std::string(85, '_');
}

std::string BuildHelpText() {
  std::string text(kEol);
  for (std::string_view line : kHelpLines) {
    if (line == kEndOfSection) {
      text += HelpSeparator();
      text += kEol;
      text += kEol;
    } else {
      text += line;
      text += kEol;
    }
  }
  return text;
}

}  // namespace rimbalo
