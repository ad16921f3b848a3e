#pragma once
#include <filesystem>
#include <string>

namespace rimbalo {

// Makes `folder` a private LibreOffice user profile seeded with the last-run version (so
// a start skips first-run work and never migrates the user's own profile) and with
// formulas recalculated on every load (cached results of a filled workbook are stale).
// An empty `version` leaves the version out. Throws std::filesystem::filesystem_error.
void SeedOfficeProfile(const std::filesystem::path& folder, const std::string& version);

// Writes `folder`/fonts.conf: the system's font configuration (or the one FONTCONFIG_FILE
// names) with the template's Japanese fonts mapped to their metric-compatible IPA fonts,
// so tables come out as wide as in the spreadsheet application. Returns the file.
// Throws std::filesystem::filesystem_error.
std::filesystem::path WriteFontMapping(const std::filesystem::path& folder);

// The file:// URL of `folder` for -env:UserInstallation, bytes outside the safe set
// percent-encoded.
std::string FileUrl(const std::filesystem::path& folder);

}  // namespace rimbalo
