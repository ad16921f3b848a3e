/*
 * Runs GeneratePerCompany against a fake application with the template open and checks the files,
 * cells, messages and progress steps it leaves behind. A fixture turns a list of companies into a
 * table, and its context carries table, settings and recorders into the run. Faults are injected
 * by call number, so several tests depend on the exact number and order of spreadsheet calls per
 * company. Between them the cases separate a fault that costs one company or one file from a fault
 * that ends the loop.
 */
#include "generate/PerCompany.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Utf8Path.h"
#include "tests/generate/OpenedTemplate.h"
#include "tests/generate/TestTable.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"

namespace rimbalo::test {
namespace {

// Members are initialised in declaration order, so context stands last, after the objects it is
// built from. The constructor body fills settings after that, and the run sees the values because
// context refers to the fixture's own settings.
struct PerCompanyFixture {
  explicit PerCompanyFixture(std::vector<TestCompany> companies,
                             OutputKind fileType = OutputKind::Workbook)
      : table(MakeTable(companies)) {
    settings.Houhou = Arrangement::PerCompany;
    settings.FileType = fileType;
    settings.CheckedCount = table.CheckedCount();
    settings.OutputFolder = PathFromUtf8("/out/新規フォルダ");
  }
  // Runs the arrangement and shows its failed files as the job does at its end.
  bool Run() {
    const bool result = GeneratePerCompany(*opened.workbook, *opened.sheets, context);
    // The kept failures become a box here, so a test can count boxes only after this call. The
    // result was decided before it and is passed on unchanged.
    context.failedFiles.ReportKept(messages);
    return result;
  }
  std::vector<std::string> Files() const { return opened.state.FileNames(); }

  OpenedTemplate opened;
  RecordingMessages messages;
  RecordingProgress progress;
  CompanyTable table;
  GenerationSettings settings;
  GenerationContext context{table, settings, messages, progress, {}, {}, {}};
};

const std::vector<TestCompany> kThreeOfFour = {
    {"0012", "東西商事"}, {"0020", "休眠", false}, {"0013", "南北物産"}, {"0014", "中央"}};

TEST(GeneratePerCompany, NamesFilesByLabelAndOutputKind) {
  const struct {
    OutputKind fileType;
    std::vector<std::string> files;
  } cases[] = {
      {OutputKind::Workbook,
       {"/out/新規フォルダ/0012_東西商事.xlsx", "/out/新規フォルダ/0013_南北物産.xlsx",
        "/out/新規フォルダ/0014_中央.xlsx"}},
      {OutputKind::Pdf,
       {"/out/新規フォルダ/0012_東西商事.pdf", "/out/新規フォルダ/0013_南北物産.pdf",
        "/out/新規フォルダ/0014_中央.pdf"}},
      {OutputKind::WorkbookAndPdf,
       {"/out/新規フォルダ/0012_東西商事.xlsx", "/out/新規フォルダ/0012_東西商事.pdf",
        "/out/新規フォルダ/0013_南北物産.xlsx", "/out/新規フォルダ/0013_南北物産.pdf",
        "/out/新規フォルダ/0014_中央.xlsx", "/out/新規フォルダ/0014_中央.pdf"}},
  };
  for (const auto& c : cases) {
    PerCompanyFixture f(kThreeOfFour, c.fileType);
    EXPECT_TRUE(f.Run()) << ChoiceIndex(c.fileType);
    EXPECT_EQ(f.Files(), c.files) << ChoiceIndex(c.fileType);
    // Each file holds its own company, both sheets filled and coloured, template tab names.
    const FakeFile& last = f.opened.state.files.back();
    EXPECT_EQ(last.sheets[0].cells.at("B1"), "\"0014_中央\"");
    EXPECT_EQ(last.sheets[1].cells.at("B1"), "\"0014_中央\"");
    EXPECT_EQ(last.sheets[0].tabColor, 255);
    EXPECT_EQ(last.sheets[1].tabColor, 16711680);
    EXPECT_EQ(last.sheets[0].name, "売上高");
    // A FakeFile holds the sheets as they stood when it was written, so the first file still shows
    // 0012 although the same workbook was refilled for 0013 and 0014.
    EXPECT_EQ(f.opened.state.files.front().sheets[0].cells.at("B1"), "\"0012_東西商事\"");
    EXPECT_TRUE(f.messages.shown.empty());
    // Each PDF counts as one export, so the three checked companies give 3 with or without
    // workbooks beside them.
    EXPECT_EQ(f.context.exports.count, c.fileType == OutputKind::Workbook ? 0 : 3);
  }
}

TEST(GeneratePerCompany, ProgressCountsFinishedCompaniesThenReturnsToZero) {
  PerCompanyFixture f(kThreeOfFour);
  f.Run();
  // The upper end is the 3 checked companies out of 4; the unchecked 0020 adds no step.
  EXPECT_EQ(f.progress.steps,
            (std::vector<std::string>{"range 0 3", "pos 0", "pos 1", "pos 2", "pos 3", "pos 0"}));
}

TEST(GeneratePerCompany, FailedFillSkipsTheCompanyAndGoesOn) {
  PerCompanyFixture f(kThreeOfFour);
  // A sheet takes 50 Value2 calls (label, header, figures); fail the second company's C33.
  f.opened.state.FailAt("Range.Value2", 100 + 1 + 13 + 1);
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.Files(), (std::vector<std::string>{"/out/新規フォルダ/0012_東西商事.xlsx",
                                                 "/out/新規フォルダ/0014_中央.xlsx"}));
  EXPECT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.context.failedFiles.Count(), 1);  // so the run does not end as all saved
  // Two of the three companies finish, so the bar reaches 2 and not 3 before it returns to zero.
  EXPECT_EQ(f.progress.steps,
            (std::vector<std::string>{"range 0 3", "pos 0", "pos 1", "pos 2", "pos 0"}));
  // The failed sheet's tab is still coloured; the second sheet is not touched for it.
  const std::vector<std::string> log = f.opened.state.log;
  // C33 receives 2 for the first company as well, so the search for the failed call starts at the
  // second company's label. From the start of the log it would find the first company's call.
  const auto label = std::find(log.begin(), log.end(), "Range.Value2 B1 \"0013_南北物産\"");
  const auto failed = std::find(label, log.end(), "Range.Value2 C33 2");
  ASSERT_NE(failed, log.end());
  // Sheets.Item 1 is the next company's first sheet. An Item 2 in its place would mean that the
  // failed company had gone on to its second sheet.
  EXPECT_EQ(std::vector<std::string>(failed + 1, failed + 5),
            (std::vector<std::string>{"Worksheet.Tab", "Tab.Color 255", "Sheets.Item 1",
                                      "Worksheet.Range B1 B1"}));
}

TEST(GeneratePerCompany, SameLabelTwiceKeepsTheFirstFileAndGoesOn) {
  // The second entry has 999 in column 2, the figure that lands in C33, so an overwritten first
  // file would show 999 there instead of 2.
  PerCompanyFixture f({{"A", "同名"}, {"A", "同名", true, {{2, "999"}}}, {"B", "別"}},
                      OutputKind::WorkbookAndPdf);
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.Files(), (std::vector<std::string>{
                           "/out/新規フォルダ/A_同名.xlsx", "/out/新規フォルダ/A_同名.pdf",
                           "/out/新規フォルダ/B_別.xlsx", "/out/新規フォルダ/B_別.pdf"}));
  // The first company's files keep its own figures; one box tells about both refusals.
  EXPECT_EQ(f.opened.state.files[0].sheets[0].cells.at("C33"), "2");
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_NE(f.messages.shown[0].text.find("（全2件）\n　A_同名.xlsx\n　A_同名.pdf\n"),
            std::string::npos)
      << f.messages.shown[0].text;
  EXPECT_EQ(f.progress.steps[4], "pos 3");  // a refused save still counts as finished
}

TEST(GeneratePerCompany, ControlCharactersStayInTheCellButNotInTheFileName) {
  // The literal is split because "\01" would be read as one octal escape, and the length 3 is
  // given because a plain C string would end at the zero byte.
  const std::string code(
      "0\0"
      "1",
      3);
  PerCompanyFixture f({{code, "A\x1B\x07\r\tB\x7F\x1F"}}, OutputKind::WorkbookAndPdf);
  EXPECT_TRUE(f.Run());
  // The name is the label "code_name" without its control characters: the zero byte between 0 and
  // 1 goes, as do the six around A and B, which leaves 01_AB.
  EXPECT_EQ(f.Files(), (std::vector<std::string>{"/out/新規フォルダ/01_AB.xlsx",
                                                 "/out/新規フォルダ/01_AB.pdf"}));
  EXPECT_EQ(f.opened.state.files[0].sheets[0].cells.at("B1"),
            "\"" + code + "_A\x1B\x07\r\tB\x7F\x1F\"");
  EXPECT_TRUE(f.messages.shown.empty());
}

TEST(GeneratePerCompany, DeviceNamesMakeFilesOnWindowsAndStayInTheCell) {
  // Windows reserves NUL even with an extension, so the part before the first dot gets an
  // underscore there. The label 0013_CON needs none, since CON is not the whole stem.
  PerCompanyFixture f({{"NUL.txt", "東西商事"}, {"0013", "CON"}}, OutputKind::WorkbookAndPdf);
  EXPECT_TRUE(f.Run());
#ifdef _WIN32
  const std::vector<std::string> files = {
      "/out/新規フォルダ/NUL_.txt_東西商事.xlsx", "/out/新規フォルダ/NUL_.txt_東西商事.pdf",
      "/out/新規フォルダ/0013_CON.xlsx", "/out/新規フォルダ/0013_CON.pdf"};
#else
  const std::vector<std::string> files = {
      "/out/新規フォルダ/NUL.txt_東西商事.xlsx", "/out/新規フォルダ/NUL.txt_東西商事.pdf",
      "/out/新規フォルダ/0013_CON.xlsx", "/out/新規フォルダ/0013_CON.pdf"};
#endif
  EXPECT_EQ(f.Files(), files);
  EXPECT_EQ(f.opened.state.files[0].sheets[0].cells.at("B1"), "\"NUL.txt_東西商事\"");
}

TEST(GeneratePerCompany, ResultFollowsTheLastSave) {
  {
    // The repeated A comes last, and its path was already written, so the final save is the
    // refused one although two files exist.
    PerCompanyFixture f({{"A", "一"}, {"B", "二"}, {"A", "一"}});
    EXPECT_FALSE(f.Run());  // the last save was refused
    EXPECT_EQ(f.Files().size(), 2u);
  }
  {
    // With both kinds a refused workbook save still lets the PDF go, and the PDF decides.
    PerCompanyFixture f({{"A", "一"}, {"B", "二"}}, OutputKind::WorkbookAndPdf);
    // SaveAs calls are counted across the run: call 1 is A's workbook and call 2 is B's.
    f.opened.state.FailAt("Workbook.SaveAs", 2);
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.Files(),
              (std::vector<std::string>{"/out/新規フォルダ/A_一.xlsx", "/out/新規フォルダ/A_一.pdf",
                                        "/out/新規フォルダ/B_二.pdf"}));
  }
}

TEST(GeneratePerCompany, FailedTabCallStopsTheLoop) {
  PerCompanyFixture f(kThreeOfFour);
  // Calls 1 and 2 colour the first company's two tabs. Unlike a failed fill, a failure here ends
  // the arrangement, so the third company gets no file either.
  f.opened.state.FailAt("Tab.Color", 3);  // the second company's sales tab
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.Files().size(), 1u);
  EXPECT_EQ(f.messages.Texts(), (std::vector<std::string>{"Tab.Color に失敗しました (3)"}));
  EXPECT_EQ(f.progress.steps.back(), "pos 1");  // the bar keeps its position
}

TEST(GeneratePerCompany, NothingCheckedSavesNothing) {
  PerCompanyFixture f({{"A", "一", false}});
  // With no save there is no last result to follow, and the answer is false.
  EXPECT_FALSE(f.Run());
  EXPECT_TRUE(f.Files().empty());
}

}  // namespace
}  // namespace rimbalo::test
