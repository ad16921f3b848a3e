/*
 * Decides where data files may lie and finds the first that exists. DataFileFolders builds the
 * ordered folder list, FindDataFile walks it and records each place tried, and ShowMissingDataFile
 * can turn that record into an error box.
 */
#include "shared/DataFileLookup.h"

#include <cstdlib>
#include <system_error>

#include "base/Utf8Path.h"
#include "res/Ids.h"
#include "res/StringTable.h"

#ifndef RIMBALO_PACKAGE_DATA_DIR
#define RIMBALO_PACKAGE_DATA_DIR ""
#endif

namespace rimbalo {
namespace {

// The per-user data folder, or an empty path when the environment names none. Relative
// values are ignored, as the base directory rules ask.
std::filesystem::path UserDataFolder(const EnvironmentLookup& environment) {
  const char* xdg = environment("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / "Rimbalo";
  }
  // Reached also when XDG_DATA_HOME is set but relative. A HOME of /home/a gives
  // /home/a/.local/share/Rimbalo.
  const char* home = environment("HOME");
  if (home && *home && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "share" / "Rimbalo";
  }
  return {};
}

}  // namespace

std::vector<std::filesystem::path> DataFileFolders(const std::filesystem::path& executableDir) {
#ifdef _WIN32
  return {executableDir};
#else
  // Passes the real environment to the overload below, which does the work for any lookup it is
  // given.
  return DataFileFolders(
      executableDir, [](const char* name) { return std::getenv(name); },
      std::filesystem::path(RIMBALO_PACKAGE_DATA_DIR));
#endif
}

std::vector<std::filesystem::path> DataFileFolders(const std::filesystem::path& executableDir,
                                                   const EnvironmentLookup& environment,
                                                   const std::filesystem::path& packageDataDir) {
  std::vector<std::filesystem::path> folders{executableDir};
  if (std::filesystem::path user = UserDataFolder(environment); !user.empty()) {
    folders.push_back(std::move(user));
  }
  // An empty folder must stay out of the list: joined with a file name it would mean the current
  // directory.
  if (!packageDataDir.empty()) folders.push_back(packageDataDir);
  return folders;
}

DataFileSearch FindDataFile(std::string_view name,
                            const std::vector<std::filesystem::path>& folders) {
  DataFileSearch search;
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path candidate = folder / PathFromUtf8(name);
    // Recorded before the check, so a file that is found is also the last entry of lookedAt.
    search.lookedAt.push_back(candidate);
    std::error_code error;
    // The overload with an error code does not throw; a place that cannot be examined counts as
    // missing and the search goes on.
    const auto status = std::filesystem::status(candidate, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
      search.found = std::move(candidate);
      break;
    }
  }
  return search;
}

void ShowMissingDataFile(Messages& messages, int id,
                         const std::vector<std::filesystem::path>& lookedAt) {
  // An unknown id leaves its text empty, but the box with the places still appears.
  std::string text(LookupString(id).value_or(""));
  text += "\n\n";
  text += LookupString(msg::kPlacesLookedAt).value_or("");
  for (const std::filesystem::path& place : lookedAt) text += "\n" + PathToUtf8(place);
  messages.Show(text, MessageStyle::Error);
}

}  // namespace rimbalo
