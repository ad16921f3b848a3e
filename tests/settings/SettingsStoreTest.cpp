/*
 * Checks how ReadSettings turns a stored profile into run options and how WriteSettings stores
 * them again. An in-memory profile stands in for the real store, and a fixed month makes the
 * date-based default predictable. Reading has to cope with values that are absent, empty or out of
 * range, and these cases are kept apart because they lead to different results. The last test
 * fixes the keys, their order and their numbers, on which profiles already stored depend.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>

#include "generate/Utf8Path.h"
#include "tests/settings/MemoryProfile.h"
#include "tests/settings/November2022.h"

namespace rimbalo {
namespace {

// Gives each test an empty profile and a folder of its own that plays the program's folder, where
// the sample data file is looked for.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests running side by side in separate
    // processes do not see each other's sample.csv.
    dir_ = std::filesystem::temp_directory_path() /
           ("rimbalo-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Reads afresh from the profile on each call, so a test can change a stored value or a file and
  // call it again.
  RestoredSettings Read() { return ReadSettings(profile_, dir_, November2022()); }

  std::filesystem::path dir_;
  MemoryProfile profile_;
};

TEST_F(SettingsStoreTest, FirstStartGivesTheDefaults) {
  const RestoredSettings r = Read();
  EXPECT_EQ(r.options.NamePos, NamePosition::Right);
  EXPECT_EQ(r.options.FirstMon, 4);
  EXPECT_EQ(r.options.FileType, OutputKind::WorkbookAndPdf);
  EXPECT_EQ(r.options.Houhou, Arrangement::AllByKind);
  EXPECT_EQ(r.options.TabName, TabNaming::CodeAndName);
  EXPECT_EQ(r.options.TabCol1, Colour::FromRgb(255, 0, 0));
  EXPECT_EQ(r.options.TabCol2, Colour::FromRgb(0, 0, 255));
  EXPECT_EQ(r.options.NowText, "2022年11月現在");
  EXPECT_FALSE(r.dataFile);  // no sample.csv in the folder
  // Neither OnOff nor Max is stored, so there are no flags to restore.
  EXPECT_FALSE(r.storedFlags);
}

// Values outside a range move to its nearest end and do not fall back to the default: FirstMon 13
// becomes 12, not 4, and NamePos -3 becomes 0. TabName 1 is in range and stays as it is.
TEST_F(SettingsStoreTest, IntegersAreBroughtIntoRange) {
  struct Case {
    const char* key;
    int stored;
    int expected;
  };
  const Case cases[] = {{"NamePos", 7, 2},    {"NamePos", -3, 0}, {"FirstMon", 0, 1},
                        {"FirstMon", 13, 12}, {"FileType", 3, 2}, {"Houhou", -1, 0},
                        {"TabName", 1, 1}};
  for (const Case& c : cases) {
    // A new profile for each case, so no key from an earlier case is left in it.
    MemoryProfile profile;
    profile.WriteInt(c.key, c.stored);
    const RunOptions o = ReadSettings(profile, dir_, November2022()).options;
    // The string_view makes this a comparison of text, not of pointers. The last branch takes
    // whatever is left, so a case with a new key needs a branch of its own here.
    const int got = std::string_view(c.key) == "NamePos"    ? ChoiceIndex(o.NamePos)
                    : std::string_view(c.key) == "FirstMon" ? o.FirstMon
                    : std::string_view(c.key) == "FileType" ? ChoiceIndex(o.FileType)
                    : std::string_view(c.key) == "Houhou"   ? ChoiceIndex(o.Houhou)
                                                            : ChoiceIndex(o.TabName);
    EXPECT_EQ(got, c.expected) << c.key << " stored as " << c.stored;
  }
}

TEST_F(SettingsStoreTest, StoredEmptyNowTextIsNotTheDateDefault) {
  // A user may want no text at all, so only an absent key brings the date default back. Path,
  // tested next, treats empty the other way.
  profile_.WriteText("NowText", "");
  EXPECT_EQ(Read().options.NowText, "");
  profile_.WriteText("NowText", "2020年3月末");
  EXPECT_EQ(Read().options.NowText, "2020年3月末");
}

TEST_F(SettingsStoreTest, DataFileFallsBackToTheSampleNextToTheProgram) {
  std::ofstream(dir_ / "sample.csv") << "1,a\n";
  EXPECT_EQ(Read().dataFile, dir_ / "sample.csv");
  profile_.WriteText("Path", "");  // stored empty behaves as absent
  EXPECT_EQ(Read().dataFile, dir_ / "sample.csv");
  // sample.csv still exists here, so the empty result shows that a stored path to a missing file
  // does not fall back to the sample.
  profile_.WriteText("Path", PathToUtf8(dir_ / "消えた.csv"));  // missing: nothing
  EXPECT_FALSE(Read().dataFile);
  std::ofstream(dir_ / "データ.csv") << "1,a\n";
  profile_.WriteText("Path", PathToUtf8(dir_ / "データ.csv"));
  EXPECT_EQ(Read().dataFile, dir_ / "データ.csv");
}

TEST_F(SettingsStoreTest, FlagsAreReadOnlyWithAPositiveCount) {
  profile_.WriteBytes("OnOff", {1, 0, 1});
  EXPECT_FALSE(Read().storedFlags);  // Max absent
  profile_.WriteInt("Max", 3);
  const RestoredSettings r = Read();
  EXPECT_EQ(r.storedCount, 3);
  EXPECT_EQ(r.storedFlags, (std::vector<uint8_t>{1, 0, 1}));
  // The reverse case: a count is stored, but there are no flags to go with it.
  MemoryProfile noFlags;
  noFlags.WriteInt("Max", 5);
  EXPECT_FALSE(ReadSettings(noFlags, dir_, November2022()).storedFlags);
}

TEST_F(SettingsStoreTest, WritesEveryValueInRunOrderUnderItsKeyAndNumber) {
  CompanyTable table;
  CompanyRow row;
  for (int i = 0; i < 3; ++i) {
    row.Reset();
    // Fills all kColumnCount cells, so the rows are complete ones.
    for (int c = 0; c < kColumnCount; ++c) row.AddCell(std::to_string(i));
    table.AppendRow(row);
  }
  // Only the middle row is checked, which makes the expected flags 0, 1, 0 tell the rows apart.
  table.SetChecked(1, true);
  RunOptions o;
  // Each option set here differs from its default, so a value that was not written or not read
  // would come back as the default and fail the final comparison.
  o.NamePos = NamePosition::Centre;
  o.FirstMon = 10;
  o.FileType = OutputKind::Workbook;
  o.Houhou = Arrangement::AllByCompany;
  o.TabName = TabNaming::Code;
  o.TabCol1 = Colour::FromRgb(0, 255, 0);
  // Three different bytes reveal a swap of red and blue, which would give 0x563412; the pure green
  // above reads the same either way.
  o.TabCol2 = Colour::FromBgr(0x123456);
  o.NowText = "2023年4月現在";
  WriteSettings(profile_, table, "/data/月次.csv", o);

  EXPECT_EQ(profile_.writeOrder,
            (std::vector<std::string>{"OnOff", "Max", "Path", "NamePos", "FirstMon", "NowText",
                                      "FileType", "Houhou", "TabName", "TabCol1", "TabCol2"}));
  EXPECT_EQ(profile_.ReadBytes("OnOff"), (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(profile_.ReadInt("Max", -1), 3);
  EXPECT_EQ(profile_.ReadText("Path", ""), "/data/月次.csv");
  // Stored profiles rely on these numbers: the choices' indexes and 0x00BBGGRR colours.
  const std::pair<const char*, int> numbers[] = {
      {"NamePos", 1}, {"FirstMon", 10},      {"FileType", 0},      {"Houhou", 1},
      {"TabName", 0}, {"TabCol1", 0x00FF00}, {"TabCol2", 0x123456}};
  // The fallback of -1 is none of the expected numbers, so a missing key cannot pass.
  for (const auto& [key, number] : numbers) EXPECT_EQ(profile_.ReadInt(key, -1), number) << key;
  EXPECT_EQ(profile_.ReadText("NowText", ""), "2023年4月現在");

  // What was written reads back as the same options.
  EXPECT_EQ(ReadSettings(profile_, dir_, November2022()).options, o);
}

}  // namespace
}  // namespace rimbalo
