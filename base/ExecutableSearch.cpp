/*
 * Looks for a program by walking the folders of PATH and testing each candidate file; the first
 * match ends the search.
 */
#include "base/ExecutableSearch.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <sstream>
#include <string>

namespace rimbalo {

bool IsExecutableFile(const std::filesystem::path& file) {
  std::error_code ec;
  // With the error_code overload, a missing or unreadable path gives false instead of an
  // exception.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
#ifdef _WIN32
  return file.extension() == ".exe" || file.extension() == ".EXE";
#else
  return access(file.c_str(), X_OK) == 0;
#endif
}

std::optional<std::filesystem::path> FindOnPath(std::initializer_list<const char*> names) {
#ifdef _WIN32
  const char separator = ';';
#else
  const char separator = ':';
#endif
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, separator)) {
    // An empty entry, as in "/bin::/usr/bin", traditionally means the current folder, so it is
    // skipped too.
    if (dir.empty() || !std::filesystem::path(dir).is_absolute()) continue;
    for (const char* name : names) {
      std::filesystem::path candidate = std::filesystem::path(dir) / name;
      if (IsExecutableFile(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace rimbalo
