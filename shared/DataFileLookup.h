#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/Messages.h"

namespace rimbalo {

inline constexpr std::string_view kTemplateFileName = "Org.xlsx";
inline constexpr std::string_view kSampleFileName = "sample.csv";

// Reads one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The folders the template and the sample are looked for in, first to last: beside the
// executable, the user's data folder (XDG_DATA_HOME or ~/.local/share, then "Rimbalo"),
// the shared data folders. On Windows only the executable's folder.
std::vector<std::filesystem::path> DataFileFolders(const std::filesystem::path& executableDir);

// The shared data folders, first to last: "rimbalo" in each folder of XDG_DATA_DIRS
// (/usr/local/share and /usr/share when it names none), then the build's own installed data
// folder unless listed already. None on Windows.
std::vector<std::filesystem::path> SharedDataFolders();

// The same from a given environment and installed data folder (empty: none).
std::vector<std::filesystem::path> SharedDataFolders(const EnvironmentLookup& environment,
                                                     const std::filesystem::path& packageDataDir);

// The same from a given environment and package data folder (empty: none).
std::vector<std::filesystem::path> DataFileFolders(const std::filesystem::path& executableDir,
                                                   const EnvironmentLookup& environment,
                                                   const std::filesystem::path& packageDataDir);

// Where a file was looked for, in order, and the first of those places that holds it.
struct DataFileSearch {
  std::vector<std::filesystem::path> lookedAt;
  std::optional<std::filesystem::path> found;
};

// Looks for `name` in `folders` in order; a folder that happens to bear the name is passed over.
DataFileSearch FindDataFile(std::string_view name,
                            const std::vector<std::filesystem::path>& folders);

// Shows message `id` as an error with the places looked at appended, one a line.
void ShowMissingDataFile(Messages& messages, int id,
                         const std::vector<std::filesystem::path>& lookedAt);

}  // namespace rimbalo
