#include "generate/AllInOne.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/generate/OpenedTemplate.h"
#include "tests/generate/RecordingMessages.h"
#include "tests/generate/RecordingProgress.h"
#include "tests/generate/TestTable.h"

namespace rimbalo::test {
namespace {

struct AllInOneFixture {
  AllInOneFixture(std::vector<TestCompany> companies, Arrangement houhou,
                  TabNaming tabName = TabNaming::Code, OutputKind fileType = OutputKind::Workbook)
      : table(MakeTable(companies)) {
    settings.Houhou = houhou;
    settings.TabName = tabName;
    settings.FileType = fileType;
    settings.CheckedCount = table.CheckedCount();
    settings.OutputFolder = "/out";
  }
  bool Run() { return GenerateAllInOne(*opened.workbook, *opened.sheets, context); }
  std::vector<std::string> Files() const { return opened.state.FileNames(); }

  OpenedTemplate opened;
  RecordingMessages messages;
  RecordingProgress progress;
  CompanyTable table;
  GenerationSettings settings;
  GenerationContext context{table, settings, messages, progress, {}};
};

// Codes A, B, C with an unchecked row between; names 甲, 乙, 丙.
const std::vector<TestCompany> kCompanies = {
    {"A", "甲"}, {"X", "除外", false}, {"B", "乙"}, {"C", "丙"}, {"Y", "除外2", false}};

TEST(GenerateAllInOne, SheetOrderAndTabNamesByMethodAndTabNameKind) {
  const struct {
    Arrangement houhou;
    TabNaming tabName;
    std::vector<std::string> sheets;
  } cases[] = {
      {Arrangement::AllByCompany,
       TabNaming::Code,
       {"A(売)", "A(経)", "B(売)", "B(経)", "C(売)", "C(経)", "メモ"}},
      {Arrangement::AllByKind,
       TabNaming::Code,
       {"A(売)", "B(売)", "C(売)", "A(経)", "B(経)", "C(経)", "メモ"}},
      {Arrangement::AllByCompany,
       TabNaming::Name,
       {"甲(売)", "甲(経)", "乙(売)", "乙(経)", "丙(売)", "丙(経)", "メモ"}},
      {Arrangement::AllByKind,
       TabNaming::CodeAndName,
       {"A_甲(売)", "B_乙(売)", "C_丙(売)", "A_甲(経)", "B_乙(経)", "C_丙(経)", "メモ"}},
  };
  for (const auto& c : cases) {
    AllInOneFixture f(kCompanies, c.houhou, c.tabName);
    f.opened.state.sheets.push_back(std::make_shared<FakeSheet>(FakeSheet{"メモ", {}, {}, -1}));
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.opened.state.SheetNames(), c.sheets)
        << ChoiceIndex(c.houhou) << "/" << ChoiceIndex(c.tabName);
    EXPECT_TRUE(f.messages.shown.empty());
    // Every company sheet carries its own company, kind and colour; the header was copied.
    for (int i = 0; i < 6; ++i) {
      const FakeSheet& sheet = f.opened.state.Sheet(i);
      const bool sales = sheet.name.find("(売)") != std::string::npos;
      const int company = c.houhou == Arrangement::AllByCompany ? i / 2 : i % 3;
      const std::string labels[] = {"\"A_甲\"", "\"B_乙\"", "\"C_丙\""};
      EXPECT_EQ(sheet.cells.at("B1"), labels[company]);
      EXPECT_EQ(sheet.cells.at("C33"), sales ? "2" : "38");
      EXPECT_EQ(sheet.tabColor, sales ? 255 : 16711680);
      EXPECT_EQ(sheet.cells.count("N31"), 1u);
    }
    EXPECT_TRUE(f.opened.state.Sheet(6).cells.empty());
  }
}

TEST(GenerateAllInOne, FileNameTakesTheFirstCheckedName) {
  const struct {
    std::vector<TestCompany> companies;
    Arrangement houhou;
    OutputKind fileType;
    std::vector<std::string> files;
  } cases[] = {
      {kCompanies,
       Arrangement::AllByCompany,
       OutputKind::WorkbookAndPdf,
       {"/out/甲_他2社(会社ごと).xlsx", "/out/甲_他2社(会社ごと).pdf"}},
      {kCompanies, Arrangement::AllByKind, OutputKind::Pdf, {"/out/甲_他2社(種別ごと).pdf"}},
      {{{"X", "除外", false}, {"0012", "東西商事"}},
       Arrangement::AllByKind,
       OutputKind::Workbook,
       {"/out/東西商事(種別ごと).xlsx"}},
  };
  for (const auto& c : cases) {
    AllInOneFixture f(c.companies, c.houhou, TabNaming::Code, c.fileType);
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.Files(), c.files);
  }
}

TEST(GenerateAllInOne, OneCompanyUsesTheTemplateSheetsWithoutCopying) {
  AllInOneFixture f({{"0012", "東西商事"}}, Arrangement::AllByCompany, TabNaming::CodeAndName);
  EXPECT_TRUE(f.Run());
  EXPECT_TRUE(f.opened.state.Calls("Worksheet.Copy").empty());
  EXPECT_EQ(f.opened.state.SheetNames(),
            (std::vector<std::string>{"0012_東西商事(売)", "0012_東西商事(経)"}));
  EXPECT_EQ(f.progress.steps,
            (std::vector<std::string>{"range 0 2", "pos 0", "pos 2", "pos 3", "pos 0"}));
}

TEST(GenerateAllInOne, ProgressRunsOnceForCopyingAndOnceForFilling) {
  const struct {
    Arrangement houhou;
    std::vector<std::string> steps;
  } cases[] = {
      {Arrangement::AllByCompany,
       {"range 0 4", "pos 0", "pos 0", "pos 1", "pos 2", "pos 3", "pos 0", "range 0 6", "pos 0",
        "pos 2", "pos 3", "pos 4", "pos 5", "pos 6", "pos 7", "pos 0"}},
      {Arrangement::AllByKind,
       {"range 0 4", "pos 0", "pos 0", "pos 1", "pos 2", "pos 3", "pos 0", "range 0 6", "pos 0",
        "pos 2", "pos 3", "pos 4", "pos 5", "pos 6", "pos 7", "pos 0"}},
  };
  for (const auto& c : cases) {
    AllInOneFixture f(kCompanies, c.houhou);
    f.Run();
    EXPECT_EQ(f.progress.steps, c.steps) << ChoiceIndex(c.houhou);
  }
}

TEST(GenerateAllInOne, RefusedTabNameStopsWithoutSaving) {
  // Two companies with the same code ask for the same tab name.
  AllInOneFixture f({{"A", "甲"}, {"A", "乙"}}, Arrangement::AllByCompany, TabNaming::Code,
                    OutputKind::WorkbookAndPdf);
  EXPECT_FALSE(f.Run());
  EXPECT_TRUE(f.Files().empty());
  EXPECT_EQ(f.messages.Texts(), (std::vector<std::string>{"このシート名は使用できません: A(売)"}));
  EXPECT_EQ(f.progress.steps.back(), "pos 3");  // the bar keeps its position
}

TEST(GenerateAllInOne, FailedCopyStopsWithoutSaving) {
  AllInOneFixture f(kCompanies, Arrangement::AllByKind);
  f.opened.state.FailAt("Worksheet.Copy", 3);
  EXPECT_FALSE(f.Run());
  EXPECT_TRUE(f.Files().empty());
  EXPECT_EQ(f.messages.shown.size(), 1u);
}

TEST(GenerateAllInOne, FailedFillingStillSavesThePartlyWrittenSheet) {
  AllInOneFixture f(kCompanies, Arrangement::AllByCompany);
  // Value2 calls: 26 for the two headers, then 37 per sheet; fail the third sheet's D33.
  f.opened.state.FailAt("Range.Value2", 26 + 37 * 2 + 3);
  EXPECT_TRUE(f.Run());
  ASSERT_EQ(f.Files().size(), 1u);
  const FakeSheet& partial = f.opened.state.files[0].sheets[2];
  EXPECT_EQ(partial.name, "B(売)");
  EXPECT_EQ(partial.cells.at("C33"), "2");
  EXPECT_EQ(partial.cells.count("D33"), 0u);
  EXPECT_EQ(partial.tabColor, 255);
  EXPECT_EQ(f.opened.state.files[0].sheets[3].cells.at("N42"), "73");
  EXPECT_EQ(f.messages.shown.size(), 1u);
}

TEST(LeftChars, CountsCharactersNotBytes) {
  const struct {
    std::string text;
    int count;
    std::string left;
  } cases[] = {
      {"abcdef", 3, "abc"},    {"abc", 3, "abc"},     {"ab", 5, "ab"}, {"abc", 0, ""},
      {"東西商事", 2, "東西"}, {"aあbい", 3, "aあb"}, {"", 4, ""},     {"ｱｲｳ", 2, "ｱｲ"},
  };
  for (const auto& c : cases) EXPECT_EQ(LeftChars(c.text, c.count), c.left) << c.text;
}

TEST(SheetTabName, CutsToThirtyOneCharacters) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const struct {
    std::string name;
    bool sales;
    std::string tab;
  } cases[] = {
      {repeat("社", 29), true, repeat("社", 29) + "(売"},
      {repeat("社", 28), false, repeat("社", 28) + "(経)"},
      {repeat("社", 40), true, repeat("社", 31)},
      {repeat("k", 29), true, repeat("k", 29) + "(売"},
  };
  for (const auto& c : cases) {
    const CompanyTable table = MakeTable({{"1", c.name}});
    EXPECT_EQ(SheetTabName(table, 0, TabNaming::Name, c.sales), c.tab);
  }
  const CompanyTable table = MakeTable({{"0012", "東西商事"}});
  EXPECT_EQ(SheetTabName(table, 0, TabNaming::CodeAndName, false), "0012_東西商事(経)");
  EXPECT_EQ(SheetTabName(table, 0, TabNaming::Code, true), "0012(売)");
}

TEST(AllInOneStem, AddsTheOthersOnlyForMoreThanOneCompany) {
  EXPECT_EQ(AllInOneStem("東西商事", 1, Arrangement::AllByKind), "東西商事(種別ごと)");
  EXPECT_EQ(AllInOneStem("東西商事", 3, Arrangement::AllByCompany), "東西商事_他2社(会社ごと)");
  EXPECT_EQ(AllInOneStem("東西商事", 1000, Arrangement::AllByKind), "東西商事_他999社(種別ごと)");
}

}  // namespace
}  // namespace rimbalo::test
