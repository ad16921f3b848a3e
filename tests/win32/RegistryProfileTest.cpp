/*
 * Checks that settings survive the trip through the registry under HKEY_CURRENT_USER. Values
 * written through RegistryProfile are read back raw to pin down their type and bytes, and raw
 * values of the wrong shape are planted to see that the profile treats them as absent. The fixture
 * removes its key before and after each case, so a case starts with nothing stored. One case goes
 * on into ReadSettings to show that rejected values end as defaults.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "settings/RegistryProfile.h"
#include "settings/SettingsStore.h"

namespace rimbalo {
namespace {

// A key of this process's own: the cases run side by side, each in a process of its own.
const std::wstring kApp = L"RimbaloRegistryTest-" + std::to_wstring(GetCurrentProcessId());

// A value as the registry API itself gives it back.
struct RawValue {
  // REG_NONE with no bytes is also what Read returns for a value that cannot be read.
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

class RegistryProfileTest : public testing::Test {
 protected:
  // Process ids are reused, so a run that was cut off may have left values under the same name.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, Path().c_str()); }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Orvenhaus\\" + kApp).c_str());
  }
  static std::wstring Path() { return RegistryProfile::KeyPath(kApp); }

  static RawValue Read(const wchar_t* name) {
    RawValue v;
    DWORD size = 0;
    // The first call asks only for type and size, the second fetches the data. RRF_NOEXPAND keeps
    // an expandable string as it is stored.
    if (RegGetValueW(HKEY_CURRENT_USER, Path().c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &v.type,
                     nullptr, &size) != ERROR_SUCCESS)
      return {};
    v.bytes.resize(size);
    RegGetValueW(HKEY_CURRENT_USER, Path().c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &v.type,
                 v.bytes.data(), &size);
    // The size from the first call may allow for a terminator that was not needed; the second call
    // reports what was really copied.
    v.bytes.resize(size);
    return v;
  }
  // Stores any type with any bytes, since RegSetValueExW does not check that they fit together. A
  // failed ASSERT_EQ leaves only this function, not the test that called it.
  static void Write(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Path().c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
};

TEST_F(RegistryProfileTest, StoresEachKindWithItsRegistryTypeAndBytes) {
  RegistryProfile profile(kApp);
  profile.WriteInt("NamePos", 1);
  profile.WriteInt("TabCol2", 0xFF0000);
  profile.WriteText("NowText", "2024年03月現在");
  profile.WriteText("Path", "C:\\データ\\한국어 😀.csv");  // outside code page 932
  profile.WriteBytes("OnOff", {1, 0, 0, 1, 1});

  const RawValue namePos = Read(L"NamePos");
  EXPECT_EQ(namePos.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(namePos.bytes, (std::vector<BYTE>{1, 0, 0, 0}));
  // A DWORD lies lowest byte first: 0xFF0000 becomes 00 00 FF 00.
  EXPECT_EQ(Read(L"TabCol2").bytes, (std::vector<BYTE>{0, 0, 0xFF, 0}));

  const RawValue now = Read(L"NowText");
  EXPECT_EQ(now.type, static_cast<DWORD>(REG_SZ));
  const std::wstring expected = L"2024年03月現在";
  // The stored size counts the terminator: ten characters and one null, two bytes each, make 22
  // bytes.
  ASSERT_EQ(now.bytes.size(), (expected.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(std::memcmp(now.bytes.data(), expected.c_str(), now.bytes.size()), 0);

  const RawValue onOff = Read(L"OnOff");
  EXPECT_EQ(onOff.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(onOff.bytes, (std::vector<BYTE>{1, 0, 0, 1, 1}));

  // And back through the store, a fresh object as at the next start.
  RegistryProfile again(kApp);
  EXPECT_EQ(again.ReadInt("NamePos"), 1);
  EXPECT_EQ(again.ReadText("Path"), "C:\\データ\\한국어 😀.csv");
  EXPECT_EQ(again.ReadBytes("OnOff"), (std::vector<uint8_t>{1, 0, 0, 1, 1}));
  EXPECT_EQ(again.ReadText("NowText"), "2024年03月現在");
}

// The "-batch" ending is dropped whatever its case, but not where nothing would be left:
// "-batch.exe" keeps "-batch". The name's own case is kept, which does no harm because registry
// keys ignore case.
TEST_F(RegistryProfileTest, WindowAndCommandLineShareOneKeyWhateverTheirName) {
  const struct {
    const wchar_t* executable;
    const wchar_t* name;
  } cases[] = {
      {L"C:\\Program Files\\Rimbalo\\Rimbalo.exe", L"Rimbalo"},
      {L"C:\\Program Files\\Rimbalo\\rimbalo-batch.exe", L"rimbalo"},
      {L"D:\\会計\\月次集計.exe", L"月次集計"},
      {L"D:\\会計\\月次集計-BATCH.EXE", L"月次集計"},
      {L"D:\\会計\\-batch.exe", L"-batch"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegistryProfile::ApplicationNameOf(c.executable), c.name) << c.executable;
  }
  // Renamed together, the window and the command line still read one section.
  RegistryProfile window(RegistryProfile::ApplicationNameOf(L"C:\\x\\RimbaloRegistryTest.exe"));
  window.WriteText("NowText", "2024年03月現在");
  RegistryProfile batch(
      RegistryProfile::ApplicationNameOf(L"C:\\x\\rimbaloregistrytest-batch.exe"));
  EXPECT_EQ(batch.ReadText("NowText"), "2024年03月現在");
}

// An empty value must come back as empty, not as nullopt, which is kept for a value never written,
// such as Max here.
TEST_F(RegistryProfileTest, EmptyTextAndEmptyBytesAreStoredNotAbsent) {
  RegistryProfile profile(kApp);
  profile.WriteText("NowText", "");
  profile.WriteBytes("OnOff", {});
  EXPECT_EQ(profile.ReadText("NowText"), "");
  EXPECT_EQ(profile.ReadBytes("OnOff"), std::vector<uint8_t>{});
  EXPECT_EQ(profile.ReadInt("Max"), std::nullopt);
}

TEST_F(RegistryProfileTest, ValuesOfAnotherTypeOrLengthReadAsAbsent) {
  // With its terminator this text is four bytes long, as long as a DWORD, so the length alone
  // cannot tell it from a number.
  const wchar_t text[] = L"1";
  const BYTE two[] = {1, 0};
  const BYTE eight[] = {1, 0, 0, 0, 0, 0, 0, 0};
  const DWORD one = 1;
  const BYTE odd[] = {'A', 0, 'B'};
  Write(L"NamePos", REG_SZ, text, sizeof text);        // a number as text
  Write(L"FirstMon", REG_DWORD, two, sizeof two);      // a DWORD of two bytes
  Write(L"FileType", REG_QWORD, eight, sizeof eight);  // a 64-bit number
  Write(L"Houhou", REG_BINARY, &one, sizeof one);      // a number as bytes
  Write(L"OnOff", REG_SZ, text, sizeof text);          // flags as text
  Write(L"Max", REG_DWORD, &one, sizeof one);
  Write(L"NowText", REG_EXPAND_SZ, text, sizeof text);
  Write(L"Path", REG_SZ, odd, sizeof odd);  // half a character

  RegistryProfile profile(kApp);
  EXPECT_EQ(profile.ReadInt("NamePos"), std::nullopt);
  EXPECT_EQ(profile.ReadInt("FirstMon"), std::nullopt);
  EXPECT_EQ(profile.ReadInt("FileType"), std::nullopt);
  EXPECT_EQ(profile.ReadInt("Houhou"), std::nullopt);
  EXPECT_EQ(profile.ReadBytes("OnOff"), std::nullopt);
  EXPECT_EQ(profile.ReadText("NowText"), std::nullopt);
  EXPECT_EQ(profile.ReadText("Path"), std::nullopt);

  // The window then shows the defaults, and no stored flags are applied.
  std::tm now{};
  // tm_year counts from 1900 and tm_mon from 0, so this is March 2024, the month in the default
  // NowText below.
  now.tm_year = 124;
  now.tm_mon = 2;
  now.tm_mday = 1;
  const RestoredSettings r = ReadSettings(profile, {std::filesystem::path(L"C:\\nowhere")}, now);
  EXPECT_EQ(r.options.NamePos, NamePosition::Right);
  EXPECT_EQ(r.options.FirstMon, 4);
  EXPECT_EQ(r.options.FileType, OutputKind::WorkbookAndPdf);
  EXPECT_EQ(r.options.Houhou, Arrangement::AllByKind);
  EXPECT_EQ(r.options.NowText, "2024年03月現在");
  // Max is the one value above with both the right type and the right length.
  EXPECT_EQ(r.storedCount, 1);
  EXPECT_FALSE(r.storedFlags.has_value());
}

}  // namespace
}  // namespace rimbalo
