/*
 * Carries the window's options, data file path and check flags between a Profile and plain
 * structs. ReadSettings supplies a default for each option and limits the numbered choices to
 * their ranges, while WriteSettings stores the current state and copies the options into the
 * generation settings on the way. The check flags travel as one byte per row together with their
 * count under "Max", and the count decides whether the flags are read back.
 */
#include "app/SettingsStore.h"
#include "base/Utf8Path.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace rimbalo {
namespace {

int ReadClamped(const Profile& profile, std::string_view key, int fallback, int low, int high) {
  // An out-of-range number moves to the nearest limit instead of the fallback: a stored FirstMon
  // of 15 becomes 12, and 0, written when the combo had no selection, comes back as 1.
  return std::clamp(profile.ReadInt(key, fallback), low, high);
}

}  // namespace

std::string DefaultNowText(const std::tm& now) {
  char buffer[128];
  const size_t n = std::strftime(buffer, sizeof buffer, "%Y年%m月現在", &now);
  // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the string
  // is built from the returned length.
  return std::string(buffer, n);
}

int RadioIndex(bool secondChecked, bool thirdChecked) {
  if (secondChecked) return 1;
  if (thirdChecked) return 2;
  // No button checked gives 0 as well, the same as the first button.
  return 0;
}

RestoredSettings ReadSettings(const Profile& profile, const std::filesystem::path& exeDir,
                              const std::tm& now) {
  RestoredSettings r;
  DialogOptions& o = r.options;
  o.NamePos = ReadClamped(profile, "NamePos", 2, 0, 2);
  o.FirstMon = ReadClamped(profile, "FirstMon", 4, 1, 12);
  o.FileType = ReadClamped(profile, "FileType", 2, 0, 2);
  o.Houhou = ReadClamped(profile, "Houhou", 2, 0, 2);
  o.TabName = ReadClamped(profile, "TabName", 2, 0, 2);
  // Red is the low byte, so the defaults are pure red (255) and pure blue (0xFF0000).
  o.TabCol1 = static_cast<uint32_t>(profile.ReadInt("TabCol1", 255));
  o.TabCol2 = static_cast<uint32_t>(profile.ReadInt("TabCol2", 0xFF0000));

  // An empty stored path counts as none: fall back to the sample next to the program.
  const std::string stored = profile.ReadText("Path", std::string());
  const std::filesystem::path candidate =
      stored.empty() ? exeDir / "sample.csv" : PathFromUtf8(stored);
  std::error_code ec;
  // The error_code overload makes a failed check count as a missing file instead of throwing.
  // dataFile then stays empty, and options.Path is not filled here in either case.
  if (std::filesystem::exists(candidate, ec)) r.dataFile = candidate;

  r.storedCount = profile.ReadInt("Max", 0);
  if (r.storedCount > 0) r.storedFlags = profile.ReadBytes("OnOff");

  o.NowText = profile.ReadText("NowText", DefaultNowText(now));
  return r;
}

void WriteSettings(Profile& profile, const CompanyTable& table, const DialogOptions& options,
                   GenerationSettings& settings) {
  int n = table.RowCount();
  try {
    std::vector<uint8_t> flags(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) flags[static_cast<size_t>(i)] = table.IsChecked(i) ? 1 : 0;
    profile.WriteBytes("OnOff", flags);
  } catch (const std::bad_alloc&) {
    n = 0;  // no buffer: the stored flags stay as they were
  }
  // After a failed allocation this writes 0, so the next ReadSettings ignores the older flags
  // still in the store.
  profile.WriteInt("Max", n);
  profile.WriteText("Path", options.Path);

  // Each option is copied into settings first and stored from there, so the stored value and the
  // one a run uses agree.
  settings.NamePos = options.NamePos;
  profile.WriteInt("NamePos", settings.NamePos);
  settings.FirstMon = options.FirstMon;
  profile.WriteInt("FirstMon", settings.FirstMon);
  settings.NowText = options.NowText;
  profile.WriteText("NowText", settings.NowText);
  settings.FileType = options.FileType;
  profile.WriteInt("FileType", settings.FileType);
  settings.Houhou = options.Houhou;
  profile.WriteInt("Houhou", settings.Houhou);
  settings.TabName = options.TabName;
  profile.WriteInt("TabName", settings.TabName);
  settings.TabCol1 = options.TabCol1;
  profile.WriteInt("TabCol1", static_cast<int>(settings.TabCol1));
  settings.TabCol2 = options.TabCol2;
  profile.WriteInt("TabCol2", static_cast<int>(settings.TabCol2));
}

// Copies the same eight fields as WriteSettings, so a new option has to be added in both places.
// Path is not among them.
void TakeOptionFields(const DialogOptions& options, GenerationSettings& settings) {
  settings.NamePos = options.NamePos;
  settings.FirstMon = options.FirstMon;
  settings.NowText = options.NowText;
  settings.FileType = options.FileType;
  settings.Houhou = options.Houhou;
  settings.TabName = options.TabName;
  settings.TabCol1 = options.TabCol1;
  settings.TabCol2 = options.TabCol2;
}

}  // namespace rimbalo
