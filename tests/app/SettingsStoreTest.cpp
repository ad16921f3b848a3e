/*
 * Checks ReadSettings and WriteSettings against an in-memory profile, without any window. Reading
 * takes the profile, the program's folder and a date, and gives options with defaults filled in
 * and integers brought into range, plus the data file and the stored checks where there are any.
 * Writing puts the table's checks and the options into the profile and copies the options into the
 * run's settings. The fixture supplies a folder per test and a fixed date, so the default date
 * text is known beforehand.
 */
#include "app/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/Utf8Path.h"
#include "tests/app/MemoryProfile.h"

namespace rimbalo {
namespace {

// tm counts years from 1900 and months from 0, so 122 and 10 mean November 2022.
std::tm November2022() {
  std::tm t{};
  t.tm_year = 122;
  t.tm_mon = 10;
  t.tm_mday = 14;
  return t;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps the tests' folders apart, so a sample.csv made by one is
    // not found by another.
    dir_ = std::filesystem::temp_directory_path() /
           ("rimbalo-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Reads afresh at each call, so a test can change the profile or the folder between two calls
  // and see the effect.
  RestoredSettings Read() { return ReadSettings(profile_, dir_, November2022()); }

  std::filesystem::path dir_;
  MemoryProfile profile_;
};

TEST_F(SettingsStoreTest, FirstStartGivesTheDefaults) {
  const RestoredSettings r = Read();
  EXPECT_EQ(r.options.NamePos, 2);
  EXPECT_EQ(r.options.FirstMon, 4);
  EXPECT_EQ(r.options.FileType, 2);
  EXPECT_EQ(r.options.Houhou, 2);
  EXPECT_EQ(r.options.TabName, 2);
  EXPECT_EQ(r.options.TabCol1, 255u);
  EXPECT_EQ(r.options.TabCol2, 0xFF0000u);
  EXPECT_EQ(r.options.NowText, "2022年11月現在");
  EXPECT_FALSE(r.dataFile);  // no sample.csv in the folder
  EXPECT_FALSE(r.storedFlags);
}

// Values outside the range go to the nearer end and are not replaced by the default: FirstMon 13
// becomes 12, although the default is 4. TabName 1 lies in range and stays as it is.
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
    // A new profile per case leaves the other keys absent, so two cases for the same key cannot
    // affect each other.
    MemoryProfile profile;
    profile.WriteInt(c.key, c.stored);
    const DialogOptions o = ReadSettings(profile, dir_, November2022()).options;
    // TabName is the branch for whatever key is left over; a case with a further key needs its own
    // branch here.
    const int got = std::string_view(c.key) == "NamePos"    ? o.NamePos
                    : std::string_view(c.key) == "FirstMon" ? o.FirstMon
                    : std::string_view(c.key) == "FileType" ? o.FileType
                    : std::string_view(c.key) == "Houhou"   ? o.Houhou
                                                            : o.TabName;
    EXPECT_EQ(got, c.expected) << c.key << " stored as " << c.stored;
  }
}

// An empty text is a choice of the user and must survive; only an absent key gives the text made
// from the date.
TEST_F(SettingsStoreTest, StoredEmptyNowTextIsNotTheDateDefault) {
  profile_.WriteText("NowText", "");
  EXPECT_EQ(Read().options.NowText, "");
  profile_.WriteText("NowText", "2020年3月末");
  EXPECT_EQ(Read().options.NowText, "2020年3月末");
}

// The sample stands in only while no path is stored. Once a path is stored and its file is gone,
// the result is no file at all, even though sample.csv is still in the folder.
TEST_F(SettingsStoreTest, DataFileFallsBackToTheSampleNextToTheProgram) {
  std::ofstream(dir_ / "sample.csv") << "1,a\n";
  EXPECT_EQ(Read().dataFile, dir_ / "sample.csv");
  profile_.WriteText("Path", "");  // stored empty behaves as absent
  EXPECT_EQ(Read().dataFile, dir_ / "sample.csv");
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
  // The opposite case: a count without flags gives no flags either, so both keys are needed.
  MemoryProfile noFlags;
  noFlags.WriteInt("Max", 5);
  EXPECT_FALSE(ReadSettings(noFlags, dir_, November2022()).storedFlags);
}

TEST_F(SettingsStoreTest, WritesEveryValueInRunOrderAndFillsTheRunSettings) {
  CompanyTable table;
  CompanyRow row;
  // The row object is reused, so it is reset before its cells are added again.
  for (int i = 0; i < 3; ++i) {
    row.Reset();
    for (int c = 0; c < kColumnCount; ++c) row.AddCell(std::to_string(i));
    table.AppendRow(row);
  }
  table.SetChecked(1, true);
  DialogOptions o;
  o.NamePos = 1;
  o.FirstMon = 10;
  o.FileType = 0;
  o.Houhou = 1;
  o.TabName = 0;
  o.TabCol1 = 0x00FF00;
  o.TabCol2 = 0x123456;
  o.NowText = "2023年4月現在";
  o.Path = "/data/月次.csv";
  GenerationSettings s;
  WriteSettings(profile_, table, o, s);

  // The order is part of what is checked: the checks and their count come first, then the path,
  // then the options. A reordered write fails here even when the values are right.
  EXPECT_EQ(profile_.writeOrder,
            (std::vector<std::string>{"OnOff", "Max", "Path", "NamePos", "FirstMon", "NowText",
                                      "FileType", "Houhou", "TabName", "TabCol1", "TabCol2"}));
  // Only the middle one of three rows is checked, which gives one byte per row, 0 1 0, and a Max
  // of 3.
  EXPECT_EQ(profile_.ReadBytes("OnOff"), (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(profile_.ReadInt("Max", -1), 3);
  EXPECT_EQ(profile_.ReadText("Path", ""), "/data/月次.csv");
  EXPECT_EQ(profile_.ReadInt("TabCol2", 0), 0x123456);
  EXPECT_EQ(s.NamePos, 1);
  EXPECT_EQ(s.FirstMon, 10);
  EXPECT_EQ(s.NowText, "2023年4月現在");
  EXPECT_EQ(s.FileType, 0);
  EXPECT_EQ(s.Houhou, 1);
  EXPECT_EQ(s.TabName, 0);
  EXPECT_EQ(s.TabCol1, 0x00FF00u);
  EXPECT_EQ(s.TabCol2, 0x123456u);

  // What was written reads back as the same options.
  const DialogOptions back = ReadSettings(profile_, dir_, November2022()).options;
  EXPECT_EQ(back.NamePos, 1);
  EXPECT_EQ(back.FirstMon, 10);
  EXPECT_EQ(back.NowText, "2023年4月現在");
  EXPECT_EQ(back.TabCol1, 0x00FF00u);
}

// The arguments are the states of the second and third buttons. The first has no argument: it is
// what remains when neither is set.
TEST(RadioIndexTest, SecondWinsOverThirdAndNoneIsZero) {
  EXPECT_EQ(RadioIndex(false, false), 0);
  EXPECT_EQ(RadioIndex(true, false), 1);
  EXPECT_EQ(RadioIndex(false, true), 2);
  EXPECT_EQ(RadioIndex(true, true), 1);
}

}  // namespace
}  // namespace rimbalo
