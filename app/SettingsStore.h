#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/Profile.h"
#include "data/CompanyTable.h"
#include "generate/GenerationSettings.h"

namespace rimbalo {

// The options as the main window's controls show them.
struct DialogOptions {
  int NamePos = 2;   // index of the checked button of 1003..1005
  int FirstMon = 4;  // 1..12, 0 when the combo has no selection
  int FileType = 2;
  int Houhou = 2;
  int TabName = 2;
  uint32_t TabCol1 = 255;  // 0x00BBGGRR
  uint32_t TabCol2 = 0xFF0000;
  std::string NowText;  // edit box 1006
  std::string Path;     // edit box 1001
};

// What the window needs at start-up: the options to show, the data file to load (already
// checked to exist) and the stored check flags for ApplyStoredChecks.
struct RestoredSettings {
  DialogOptions options;
  std::optional<std::filesystem::path> dataFile;
  int storedCount = 0;
  std::optional<std::vector<uint8_t>> storedFlags;
};

// Reads every key of the section with its default and range. `exeDir` holds the fallback
// "sample.csv"; `now` is the local time the as-of default is made from.
RestoredSettings ReadSettings(const Profile& profile, const std::filesystem::path& exeDir,
                              const std::tm& now);

// Stores the check flags, the path and the options in the order a run starts with, and
// leaves the option values in `settings`.
void WriteSettings(Profile& profile, const CompanyTable& table, const DialogOptions& options,
                   GenerationSettings& settings);

// The option fields of `settings` as WriteSettings leaves them, without storing anything.
void TakeOptionFields(const DialogOptions& options, GenerationSettings& settings);

// The as-of text for `now`, "%Y年%m月現在"; empty when formatting fails.
std::string DefaultNowText(const std::tm& now);

// The index a three-button radio group stores: 1 for the second, else 2 for the third,
// else 0.
int RadioIndex(bool secondChecked, bool thirdChecked);

}  // namespace rimbalo
