/*
 * Restores the start-up state from a Profile and stores it again for the next start. ReadSettings
 * takes the default for a missing key from a fresh RunOptions, brings stored numbers into range
 * and settles on a data file that exists. WriteSettings puts back the same keys, so the two must
 * agree on names and encodings. The table's check flags travel as one byte a row, beside their
 * count.
 */
#include "settings/SettingsStore.h"

#include <new>
#include <system_error>

#include "base/Utf8Path.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "shared/DataFileLookup.h"

namespace rimbalo {
namespace {

// The keys of section "Last". Stored profiles rely on these names and on the numbers
// the choices are stored as (their ChoiceIndex).
constexpr std::string_view kNamePos = "NamePos";
constexpr std::string_view kFirstMon = "FirstMon";
constexpr std::string_view kFileType = "FileType";
constexpr std::string_view kHouhou = "Houhou";
constexpr std::string_view kTabName = "TabName";
constexpr std::string_view kTabCol1 = "TabCol1";
constexpr std::string_view kTabCol2 = "TabCol2";
constexpr std::string_view kPath = "Path";
constexpr std::string_view kMax = "Max";
constexpr std::string_view kOnOff = "OnOff";
constexpr std::string_view kNowText = "NowText";

// A three-way choice stored under `key`, brought into range; `fallback` when absent.
template <class Choice>
Choice ReadChoice(const Profile& profile, std::string_view key, Choice fallback) {
  return ChoiceFromIndex<Choice>(profile.ReadInt(key, ChoiceIndex(fallback)));
}

// The profile holds signed integers only, so a colour's Bgr value is cast to int for storing and
// back to unsigned here.
Colour ReadColour(const Profile& profile, std::string_view key, Colour fallback) {
  return Colour::FromBgr(
      static_cast<uint32_t>(profile.ReadInt(key, static_cast<int>(fallback.Bgr()))));
}

}  // namespace

std::string DefaultNowText(const std::tm& now) {
  // tm_mon counts from 0 and tm_year from 1900: 3 and 122 give "04" and "2022".
  const int monthNumber = now.tm_mon + 1;
  const std::string month = (monthNumber < 10 ? "0" : "") + std::to_string(monthNumber);
  return FormatString(msg::kDefaultAsOf, {std::to_string(now.tm_year + 1900), month});
}

RestoredSettings ReadSettings(const Profile& profile,
                              const std::vector<std::filesystem::path>& dataFolders,
                              const std::tm& now) {
  const RunOptions defaults;
  RestoredSettings r;
  RunOptions& o = r.options;
  o.NamePos = ReadChoice(profile, kNamePos, defaults.NamePos);
  // A stored 0 becomes 1 and a stored 13 becomes 12, so the month is valid whatever the profile
  // holds.
  o.FirstMon = std::clamp(profile.ReadInt(kFirstMon, defaults.FirstMon), 1, 12);
  o.FileType = ReadChoice(profile, kFileType, defaults.FileType);
  o.Houhou = ReadChoice(profile, kHouhou, defaults.Houhou);
  o.TabName = ReadChoice(profile, kTabName, defaults.TabName);
  o.TabCol1 = ReadColour(profile, kTabCol1, defaults.TabCol1);
  o.TabCol2 = ReadColour(profile, kTabCol2, defaults.TabCol2);

  // An empty stored path counts as none: fall back to the sample where the template would be.
  const std::string stored = profile.ReadText(kPath, std::string());
  if (stored.empty()) {
    r.dataFile = FindDataFile(kSampleFileName, dataFolders).found;
  } else {
    std::error_code ec;
    // With an error code the check does not throw. A stored file that has gone leaves dataFile
    // empty; the sample is not tried in its place.
    if (std::filesystem::exists(PathFromUtf8(stored), ec)) r.dataFile = PathFromUtf8(stored);
  }

  r.storedCount = profile.ReadInt(kMax, 0);
  // WriteSettings stores a count of 0 when it had no buffer for the flags, and older flags may
  // then still lie under their key. Skipping the read keeps them from being applied.
  if (r.storedCount > 0) r.storedFlags = profile.ReadBytes(kOnOff);

  // The default stands in only for a missing key; a text the user left empty stays empty.
  o.NowText = profile.ReadText(kNowText, DefaultNowText(now));
  return r;
}

void WriteSettings(Profile& profile, const CompanyTable& table, const std::string& path,
                   const RunOptions& options) {
  int n = table.RowCount();
  try {
    std::vector<uint8_t> flags(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) flags[static_cast<size_t>(i)] = table.IsChecked(i) ? 1 : 0;
    // Comes before the count, because a failed allocation changes the count to be stored.
    profile.WriteBytes(kOnOff, flags);
  } catch (const std::bad_alloc&) {
    n = 0;  // no buffer: the stored flags stay as they were
  }
  profile.WriteInt(kMax, n);
  profile.WriteText(kPath, path);
  profile.WriteInt(kNamePos, ChoiceIndex(options.NamePos));
  profile.WriteInt(kFirstMon, options.FirstMon);
  profile.WriteText(kNowText, options.NowText);
  profile.WriteInt(kFileType, ChoiceIndex(options.FileType));
  profile.WriteInt(kHouhou, ChoiceIndex(options.Houhou));
  profile.WriteInt(kTabName, ChoiceIndex(options.TabName));
  profile.WriteInt(kTabCol1, static_cast<int>(options.TabCol1.Bgr()));
  profile.WriteInt(kTabCol2, static_cast<int>(options.TabCol2.Bgr()));
}

}  // namespace rimbalo
