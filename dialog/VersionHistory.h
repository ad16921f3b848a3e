#pragma once
#include <string>

namespace rimbalo {

// The About window's history: one version-history string per line, newest first, each
// line ending in CR LF.
std::string VersionHistoryText();

}  // namespace rimbalo
