/*
 * Builds the ordered folder lists for data files and searches them. Outside Windows, the overloads
 * without an environment pass on the process environment and the compiled-in package folder to
 * those that hold the rules, which can thus also be run with made-up values. FindDataFile stops at
 * the first match, so list order is precedence: the executable's folder, the user's, then the
 * shared ones. It also records the places tried, which ShowMissingDataFile can list in its error.
 */
#include "shared/DataFileLookup.h"

#include <algorithm>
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
  // An unset, empty or relative value falls through to HOME.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / "Rimbalo";
  }
  const char* home = environment("HOME");
  if (home && *home && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "share" / "Rimbalo";
  }
  return {};
}

// Each absolute folder of the colon-separated `list`; the base directory rules ignore
// relative ones.
std::vector<std::filesystem::path> AbsoluteFolders(std::string_view list) {
  std::vector<std::filesystem::path> folders;
  while (!list.empty()) {
    // For the last entry colon is npos, so substr takes the whole rest and the break below ends
    // the loop. "/a::b:/c" gives "/a" and "/c": the empty entry and "b" are not absolute.
    const size_t colon = list.find(':');
    const std::filesystem::path folder(list.substr(0, colon));
    if (folder.is_absolute()) folders.push_back(folder.lexically_normal());
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

// `folder` without a trailing separator, as the same folder is compared.
std::filesystem::path Tidy(const std::filesystem::path& folder) {
  // Normalising keeps a trailing slash: "/opt/x/" has no filename part, so its parent path
  // "/opt/x" is returned. A root such as "/" has none either and is kept as it is.
  std::filesystem::path tidy = folder.lexically_normal();
  return tidy.has_filename() || tidy == tidy.root_path() ? tidy : tidy.parent_path();
}

}  // namespace

std::vector<std::filesystem::path> SharedDataFolders() {
#ifdef _WIN32
  return {};
#else
  return SharedDataFolders([](const char* name) { return std::getenv(name); },
                           std::filesystem::path(RIMBALO_PACKAGE_DATA_DIR));
#endif
}

std::vector<std::filesystem::path> SharedDataFolders(const EnvironmentLookup& environment,
                                                     const std::filesystem::path& packageDataDir) {
  const char* dirs = environment("XDG_DATA_DIRS");
  // A string_view must not be built from a null pointer, hence the empty text for an unset
  // variable.
  std::vector<std::filesystem::path> bases = AbsoluteFolders(dirs ? dirs : "");
  // Also reached when the variable is set but lists only relative folders.
  if (bases.empty()) bases = AbsoluteFolders("/usr/local/share:/usr/share");
  std::vector<std::filesystem::path> folders;
  const auto add = [&folders](const std::filesystem::path& folder) {
    const std::filesystem::path tidy = Tidy(folder);
    // The first mention keeps its place and later ones are dropped. Only the spelling is compared,
    // so a link to a listed folder counts as another folder.
    if (std::find(folders.begin(), folders.end(), tidy) == folders.end()) folders.push_back(tidy);
  };
  for (const std::filesystem::path& base : bases) add(base / "rimbalo");
  if (!packageDataDir.empty()) add(packageDataDir);
  return folders;
}

std::vector<std::filesystem::path> DataFileFolders(const std::filesystem::path& executableDir) {
#ifdef _WIN32
  return {executableDir};
#else
  return DataFileFolders(
      executableDir, [](const char* name) { return std::getenv(name); },
      std::filesystem::path(RIMBALO_PACKAGE_DATA_DIR));
#endif
}

std::vector<std::filesystem::path> DataFileFolders(const std::filesystem::path& executableDir,
                                                   const EnvironmentLookup& environment,
                                                   const std::filesystem::path& packageDataDir) {
  std::vector<std::filesystem::path> folders{executableDir};
  // An empty path means there is no user folder; if it were added, the search would look in the
  // current directory.
  if (std::filesystem::path user = UserDataFolder(environment); !user.empty()) {
    folders.push_back(std::move(user));
  }
  for (std::filesystem::path& shared : SharedDataFolders(environment, packageDataDir)) {
    folders.push_back(std::move(shared));
  }
  return folders;
}

DataFileSearch FindDataFile(std::string_view name,
                            const std::vector<std::filesystem::path>& folders) {
  DataFileSearch search;
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path candidate = folder / PathFromUtf8(name);
    // Recorded before the check, so a successful search ends its list with the place found. It has
    // to be a copy, as candidate is moved from on a hit.
    search.lookedAt.push_back(candidate);
    std::error_code error;
    // The error code keeps a failed check from throwing and ending the search early. Links are
    // followed, so a link to a file counts as the file. Both tests below use this one result
    // instead of asking the file system twice.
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
  // An id without a text leaves the first line empty, and the places are still shown.
  std::string text(LookupString(id).value_or(""));
  text += "\n\n";
  text += LookupString(msg::kPlacesLookedAt).value_or("");
  for (const std::filesystem::path& place : lookedAt) text += "\n" + PathToUtf8(place);
  messages.Show(text, MessageStyle::Error);
}

}  // namespace rimbalo
