/*
 * Tests the arrangements that put all checked companies into one workbook, against a fake
 * spreadsheet whose state records sheets, calls and saved files. Each case builds a fixture from a
 * company list, may plant a failure at the nth call of a named operation, runs the arrangement and
 * then looks at the sheets, files, messages and progress steps. The expected call numbers and
 * positions rest on the order of work: the two template headers are filled, the sheets are copied,
 * then each sheet is named and filled. The last tests check the tab and file naming functions
 * directly.
 */
#include "generate/AllInOne.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/generate/OpenedTemplate.h"
#include "tests/generate/TestTable.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"

namespace rimbalo::test {
namespace {

// Holds everything one run needs, so each case starts from a fresh fake workbook. Members are
// initialised in declaration order and context is built from the table, settings, messages and
// progress, so it must stay below them.
struct AllInOneFixture {
  AllInOneFixture(std::vector<TestCompany> companies, Arrangement houhou,
                  TabNaming tabName = TabNaming::Code, OutputKind fileType = OutputKind::Workbook)
      : table(MakeTable(companies)) {
    settings.Houhou = houhou;
    settings.TabName = tabName;
    settings.FileType = fileType;
    // Unchecked rows are left out of this count: kCompanies has five rows but gives 3.
    settings.CheckedCount = table.CheckedCount();
    settings.OutputFolder = "/out";
  }
  // Runs the arrangement and shows its failed files as the job does at its end.
  bool Run() {
    const bool result = GenerateAllInOne(*opened.workbook, *opened.sheets, context);
    // Failures of single sheets are kept during the run and shown only here, so without this call
    // the tests that count messages would miss them.
    context.failedFiles.ReportKept(messages);
    return result;
  }
  // The names come from the fake's record of saves, in the order they were made, not from a folder
  // on disk.
  std::vector<std::string> Files() const { return opened.state.FileNames(); }

  OpenedTemplate opened;
  RecordingMessages messages;
  RecordingProgress progress;
  CompanyTable table;
  GenerationSettings settings;
  GenerationContext context{table, settings, messages, progress, {}, {}, {}};
};

// Codes A, B, C with an unchecked row between; names 甲, 乙, 丙.
const std::vector<TestCompany> kCompanies = {
    {"A", "甲"}, {"X", "除外", false}, {"B", "乙"}, {"C", "丙"}, {"Y", "除外2", false}};

// Three checked companies give six sheets, and the unchecked X and Y must appear nowhere.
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
    // A further template sheet, added behind the two that are filled, must end up last and stay
    // empty.
    f.opened.state.sheets.push_back(std::make_shared<FakeSheet>(FakeSheet{"メモ", {}, {}, -1}));
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.opened.state.SheetNames(), c.sheets)
        << ChoiceIndex(c.houhou) << "/" << ChoiceIndex(c.tabName);
    EXPECT_TRUE(f.messages.shown.empty());
    // Every company sheet carries its own company, kind and colour; the header was copied.
    for (int i = 0; i < 6; ++i) {
      const FakeSheet& sheet = f.opened.state.Sheet(i);
      const bool sales = sheet.name.find("(売)") != std::string::npos;
      // By company the sheets come in pairs, by kind in two blocks of three. Sheet 3 is thus B(経)
      // in the first order (3 / 2 = 1) and A(経) in the second (3 % 3 = 0).
      const int company = c.houhou == Arrangement::AllByCompany ? i / 2 : i % 3;
      const std::string labels[] = {"\"A_甲\"", "\"B_乙\"", "\"C_丙\""};
      // The label in the sheet holds code and name whatever the tab naming is.
      EXPECT_EQ(sheet.cells.at("B1"), labels[company]);
      EXPECT_EQ(sheet.cells.at("C33"), sales ? "2" : "38");
      EXPECT_EQ(sheet.tabColor, sales ? 255 : 16711680);
      // N31 belongs to the header, which is written once on the template sheet and reaches the
      // other companies through the copy.
      EXPECT_EQ(sheet.cells.count("N31"), 1u);
    }
    EXPECT_TRUE(f.opened.state.Sheet(6).cells.empty());
  }
}

// The number in the name is the checked companies less the first: three give 他2社, and a single one
// gets no such part. In the last case the first row is unchecked, so the name comes from the
// second.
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

TEST(GenerateAllInOne, ControlCharactersLeaveTabAndFileNames) {
  AllInOneFixture f({{"1\t", "甲\x7F\r"}, {"2", "乙\x01"}}, Arrangement::AllByKind,
                    TabNaming::CodeAndName, OutputKind::Workbook);
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.Files(), (std::vector<std::string>{"/out/甲_他1社(種別ごと).xlsx"}));
  // The naming function is asked directly as well, so the code's tab and the name's DEL and
  // carriage return are both seen to go.
  const CompanyTable table = MakeTable({{"1\t", "甲\x7F\r"}});
  EXPECT_EQ(SheetTabName(table, 0, TabNaming::CodeAndName, true), "1_甲(売)");
  EXPECT_EQ(SheetTabName(table, 0, TabNaming::Code, false), "1(経)");
}

// The first company takes over the template sheets themselves, so with one company there is
// nothing to copy and no copying phase in the progress. Filling two sheets reports positions 2 and
// 3, one past the range's end, before the bar returns to 0.
TEST(GenerateAllInOne, OneCompanyUsesTheTemplateSheetsWithoutCopying) {
  AllInOneFixture f({{"0012", "東西商事"}}, Arrangement::AllByCompany, TabNaming::CodeAndName);
  EXPECT_TRUE(f.Run());
  EXPECT_TRUE(f.opened.state.Calls("Worksheet.Copy").empty());
  EXPECT_EQ(f.opened.state.SheetNames(),
            (std::vector<std::string>{"0012_東西商事(売)", "0012_東西商事(経)"}));
  EXPECT_EQ(f.progress.steps,
            (std::vector<std::string>{"range 0 2", "pos 0", "pos 2", "pos 3", "pos 0"}));
}

// Three companies need four copies, since the first uses the template sheets, and then six sheets
// to fill. Copying counts 0 to 3; filling reports sheet k as k + 1, so it runs from 2 to 7. Both
// arrangements report the same steps.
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
  // Two sheets were done, A(売) and A(経), before the third asked for a name already taken.
  EXPECT_EQ(f.progress.steps.back(), "pos 3");  // the bar keeps its position
}

// The third of the four copies fails. Unlike a failed cell, a missing sheet ends the run, with one
// message and no file.
TEST(GenerateAllInOne, FailedCopyStopsWithoutSaving) {
  AllInOneFixture f(kCompanies, Arrangement::AllByKind);
  f.opened.state.FailAt("Worksheet.Copy", 3);
  EXPECT_FALSE(f.Run());
  EXPECT_TRUE(f.Files().empty());
  EXPECT_EQ(f.messages.shown.size(), 1u);
}

// Each header writes 13 values, so call 1 falls in the sales header and call 13 + 5 = 18 is the
// fifth write of the profit header. The run still counts as a success, and the failure is told
// once although the header serves every company.
TEST(GenerateAllInOne, FailedHeaderStillSavesTheOtherCompanies) {
  for (int nth : {1, 13 + 5}) {  // the sales sheet's as-of text, a month of the profit sheet
    AllInOneFixture f(kCompanies, Arrangement::AllByCompany);
    f.opened.state.FailAt("Range.Value2", nth);
    EXPECT_TRUE(f.Run()) << nth;
    EXPECT_EQ(f.Files(), (std::vector<std::string>{"/out/甲_他2社(会社ごと).xlsx"})) << nth;
    EXPECT_EQ(f.opened.state.Sheet(4).cells.at("C33"), "2") << nth;  // C(売) filled
    EXPECT_EQ(f.messages.shown.size(), 1u) << nth;
  }
}

// Two failures of different kinds, one in a header and one in a company's sheet, must be gathered
// into a single message that gives their number and names both.
TEST(GenerateAllInOne, FailedSheetsShareOneBoxNamingThem) {
  AllInOneFixture f(kCompanies, Arrangement::AllByCompany);
  f.opened.state.FailAt("Range.Value2", 1);               // the sales header's as-of text
  f.opened.state.FailAt("Range.HorizontalAlignment", 2);  // A(経)'s label
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.Files().size(), 1u);
  ASSERT_EQ(f.messages.shown.size(), 1u);
  const std::string box = f.messages.Texts().front();
  EXPECT_NE(box.find("全2件"), std::string::npos) << box;
  EXPECT_NE(box.find("全社の(売)シートの見出し"), std::string::npos) << box;
  EXPECT_NE(box.find("A(経)"), std::string::npos) << box;
}

// The label is 5 + 40 = 45 units long and is cut to 28, which leaves 23 of the name after "0012_";
// the three units of the suffix then fill the limit of 31. Both companies have the same name, so
// only the codes at the front keep their tabs apart.
TEST(GenerateAllInOne, LongLabelsKeepBothSheetsApart) {
  // Code and name of 30 and more characters: before the cut gave way to the suffix, the
  // sales and profit sheets of such a company shared one name and the run failed.
  const std::string name(40, 'n');
  AllInOneFixture f({{"0012", name}, {"0013", name}}, Arrangement::AllByCompany,
                    TabNaming::CodeAndName);
  EXPECT_TRUE(f.Run());
  EXPECT_TRUE(f.messages.shown.empty());
  const std::string label = "0012_" + std::string(23, 'n');
  EXPECT_EQ(f.opened.state.Sheet(0).name, label + "(売)");
  EXPECT_EQ(f.opened.state.Sheet(1).name, label + "(経)");
}

// The failing call is number 26 + 74 + 3 = 103, the third write on B(売), so C33 is already there
// and D33 is not.
TEST(GenerateAllInOne, FailedFillingStillSavesThePartlyWrittenSheet) {
  AllInOneFixture f(kCompanies, Arrangement::AllByCompany);
  // Value2 calls: 26 for the two headers, then 37 per sheet; fail the third sheet's D33.
  f.opened.state.FailAt("Range.Value2", 26 + 37 * 2 + 3);
  EXPECT_TRUE(f.Run());
  ASSERT_EQ(f.Files().size(), 1u);
  // Looks at the sheets as saved in the file, so the partly written sheet is shown to have reached
  // it.
  const FakeSheet& partial = f.opened.state.files[0].sheets[2];
  EXPECT_EQ(partial.name, "B(売)");
  EXPECT_EQ(partial.cells.at("C33"), "2");
  EXPECT_EQ(partial.cells.count("D33"), 0u);
  EXPECT_EQ(partial.tabColor, 255);
  // The sheet after the failed one is filled to its last cell.
  EXPECT_EQ(f.opened.state.files[0].sheets[3].cells.at("N42"), "73");
  EXPECT_EQ(f.messages.shown.size(), 1u);
}

// With 29 units the joined name has 32, and the cut to 31 drops only the closing bracket, so 売 and
// 経 still differ. With 30 it would end at the opening bracket and both tabs would be equal, hence
// the cut to 28. A label of 28 and a two-unit character also has 30, and the cut removes that
// character whole, never half of it.
TEST(SheetTabName, CutsToThirtyOneUnitsAndKeepsTheKindsApart) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // Tab naming 1 (the name alone) shows the cut plainly. The joined name is cut to 31
  // UTF-16 units while that still tells the two kinds apart (labels of up to 29 units);
  // longer labels are cut to 28 so the suffix survives whole.
  const struct {
    std::string name;
    std::string sales;
    std::string profit;
  } cases[] = {
      {repeat("社", 28), repeat("社", 28) + "(売)", repeat("社", 28) + "(経)"},
      {repeat("社", 29), repeat("社", 29) + "(売", repeat("社", 29) + "(経"},
      {repeat("社", 30), repeat("社", 28) + "(売)", repeat("社", 28) + "(経)"},
      {repeat("社", 40), repeat("社", 28) + "(売)", repeat("社", 28) + "(経)"},
      {repeat("k", 30), repeat("k", 28) + "(売)", repeat("k", 28) + "(経)"},
      // Outside the BMP a character counts two units, as the sheet-name check counts it.
      {repeat("社", 27) + "𠮷", repeat("社", 27) + "𠮷(売", repeat("社", 27) + "𠮷(経"},
      {repeat("社", 28) + "𠮷", repeat("社", 28) + "(売)", repeat("社", 28) + "(経)"},
      {repeat("社", 26) + "𠮷", repeat("社", 26) + "𠮷(売)", repeat("社", 26) + "𠮷(経)"},
  };
  for (const auto& c : cases) {
    const CompanyTable table = MakeTable({{"1", c.name}});
    EXPECT_EQ(SheetTabName(table, 0, TabNaming::Name, true), c.sales) << c.name;
    EXPECT_EQ(SheetTabName(table, 0, TabNaming::Name, false), c.profit) << c.name;
  }
  // Short labels pass through uncut in the other two tab namings.
  const CompanyTable table = MakeTable({{"0012", "東西商事"}});
  EXPECT_EQ(SheetTabName(table, 0, TabNaming::CodeAndName, false), "0012_東西商事(経)");
  EXPECT_EQ(SheetTabName(table, 0, TabNaming::Code, true), "0012(売)");
}

// The count includes the named company, so 3 gives 2 others and 1000 gives 999, written without a
// separator.
TEST(AllInOneStem, AddsTheOthersOnlyForMoreThanOneCompany) {
  EXPECT_EQ(AllInOneStem("東西商事", 1, Arrangement::AllByKind), "東西商事(種別ごと)");
  EXPECT_EQ(AllInOneStem("東西商事", 3, Arrangement::AllByCompany), "東西商事_他2社(会社ごと)");
  EXPECT_EQ(AllInOneStem("東西商事", 1000, Arrangement::AllByKind), "東西商事_他999社(種別ごと)");
}

}  // namespace
}  // namespace rimbalo::test
