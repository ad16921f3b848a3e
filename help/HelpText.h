#pragma once
#include <string>

namespace rimbalo {

// The user guide shown by the Help window: CR LF lines, an empty first line, then five
// sections, each closed by a separator line and an empty line.
std::string BuildHelpText();

// The separator that closes every section: two spaces and 85 underscores.
std::string HelpSeparator();

}  // namespace rimbalo
