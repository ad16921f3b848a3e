#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/CompanyTable.h"
#include "settings/Profile.h"
#include "shared/RunOptions.h"

namespace rimbalo {

// What the window needs at start-up: the options to show, the data file to load (already
// checked to exist) and the stored check flags for ApplyStoredChecks.
struct RestoredSettings {
  RunOptions options;
  std::optional<std::filesystem::path> dataFile;
  int storedCount = 0;
  std::optional<std::vector<uint8_t>> storedFlags;
};

// Reads every key of the section with its default and range. The fallback "sample.csv" is
// looked for in `dataFolders`, in order; `now` is the local time the as-of default is made from.
RestoredSettings ReadSettings(const Profile& profile,
                              const std::vector<std::filesystem::path>& dataFolders,
                              const std::tm& now);

// Stores the check flags of `table`, the data-file path `path` (UTF-8) and the options, in
// the order a run starts with.
void WriteSettings(Profile& profile, const CompanyTable& table, const std::string& path,
                   const RunOptions& options);

// The as-of text for `now`, "%Y年%m月現在"; empty when formatting fails.
std::string DefaultNowText(const std::tm& now);

}  // namespace rimbalo
