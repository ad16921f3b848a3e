/*
 * Drives RunSpreadsheetJob from start to release against a fake application and reads the outcome
 * from its result, the messages, the files and the call log. The job checks the version, opens the
 * template, runs the chosen arrangement, finishes the pending exports and then quits and lets go
 * of its objects. A result of 1 stands for success and 0 for failure. The tests fix that order as
 * well as the result, since tidying up has to happen after a failed arrangement too. A last test
 * covers the reading of a leading whole number.
 */
#include "generate/NumberText.h"
#include "generate/SpreadsheetJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8Path.h"
#include "tests/generate/FakeSpreadsheet.h"
#include "tests/generate/TestTable.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"

namespace rimbalo::test {
namespace {

const char* const kTooOld = "Excel2007以降のバージョンでないと処理できません";

struct JobFixture {
  // The body runs after the members below are initialised, so the table can already be counted
  // here. A test that replaces the table with one of another size has to set CheckedCount again.
  explicit JobFixture(Arrangement houhou = Arrangement::PerCompany,
                      OutputKind fileType = OutputKind::Workbook) {
    settings.Houhou = houhou;
    settings.FileType = fileType;
    settings.CheckedCount = table.CheckedCount();
    settings.TemplatePath = "/exe/Org.xlsx";
    settings.OutputFolder = "/out";
  }
  int Run() { return RunSpreadsheetJob(backend, table, settings, messages, progress); }
  // The log from the first entry equal to `from` on.
  std::vector<std::string> LogFrom(const std::string& from) const {
    const auto& log = state.log;
    return {std::find(log.begin(), log.end(), from), log.end()};
  }
  std::vector<std::string> Files() const { return state.FileNames(); }

  FakeSpreadsheet state;
  FakeBackend backend{state};
  RecordingMessages messages;
  RecordingProgress progress;
  CompanyTable table = MakeTable({{"A", "甲"}, {"B", "乙"}});
  GenerationSettings settings;
};

// The order matters: staged exports need the running application, and Saved is set before Quit so
// that Excel sees no unsaved changes to ask about. The objects are then released from the inside
// out, the application last.
const std::vector<std::string> kTidyUp = {"Application.FinishPendingExports",
                                          "Application.Visible false",
                                          "Workbook.Saved true",
                                          "Application.Quit",
                                          "release Sheets",
                                          "release Workbook",
                                          "release Workbooks",
                                          "release Application"};

TEST(RunSpreadsheetJob, ChecksTheVersionBeforeOpeningAnything) {
  const struct {
    const char* version;
    bool proceeds;
  } cases[] = {{"16.0", true}, {"12.0", true}, {" 14.0.7", true}, {"11.0", false},
               {"abc", false}, {"", false},    {"-16", false},    {"99999999999999999999", true}};
  for (const auto& c : cases) {
    JobFixture f;
    f.state.version = c.version;
    EXPECT_EQ(f.Run(), c.proceeds ? 1 : 0) << c.version;
    if (c.proceeds) {
      EXPECT_TRUE(f.messages.shown.empty()) << c.version;
      EXPECT_EQ(f.state.Calls("Workbooks.Open"),
                std::vector<std::string>{"Workbooks.Open /exe/Org.xlsx"});
    } else {
      // Let go without Quit, and only then told.
      EXPECT_EQ(f.state.log,
                (std::vector<std::string>{"Start", "Application.Version", "release Application"}))
          << c.version;
      EXPECT_EQ(f.messages.Texts(), std::vector<std::string>{kTooOld});
    }
  }
}

TEST(RunSpreadsheetJob, ApplicationThatCannotStartIsReported) {
  JobFixture f;
  f.state.startable = false;
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.messages.Texts(), std::vector<std::string>{"Excelの起動に失敗しました"});
}

TEST(RunSpreadsheetJob, MethodChoosesTheArrangementAndTheJobTidiesUp) {
  const struct {
    Arrangement houhou;
    std::vector<std::string> files;
  } cases[] = {
      {Arrangement::PerCompany, {"/out/A_甲.xlsx", "/out/B_乙.xlsx"}},
      {Arrangement::AllByCompany, {"/out/甲_他1社(会社ごと).xlsx"}},
      {Arrangement::AllByKind, {"/out/甲_他1社(種別ごと).xlsx"}},
  };
  for (const auto& c : cases) {
    JobFixture f(c.houhou);
    EXPECT_EQ(f.Run(), 1);
    // The combined files are named after the first company and the number of the others, here 甲
    // and 1.
    EXPECT_EQ(f.Files(), c.files);
    // The comparison runs to the end of the log, so it also proves that no call follows the
    // release of the application.
    EXPECT_EQ(f.LogFrom("Application.FinishPendingExports"), kTidyUp);
    EXPECT_TRUE(f.state.Calls("Application.Visible true").empty());
  }
}

TEST(RunSpreadsheetJob, QuitsAfterAFailedArrangement) {
  JobFixture f(Arrangement::AllByCompany);
  f.settings.TabName = TabNaming::Code;
  // Tabs are named by code here, so both companies ask for the name A. The new table also has two
  // checked companies, so the CheckedCount from the constructor still fits.
  f.table = MakeTable({{"A", "甲"}, {"A", "乙"}});  // the second tab name is refused
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.Files().empty());
  EXPECT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.LogFrom("Application.FinishPendingExports"), kTidyUp);
}

TEST(RunSpreadsheetJob, FaultOfItsOwnCallsIsReportedOnceAndExcelStillQuits) {
  {
    JobFixture f;
    f.state.FailAt("Workbooks.Open", 1);  // a missing or broken template
    // The second fault lies in the tidying up. The single message expected below shows that the
    // first fault is the one told, and Quit is still called after the second.
    f.state.FailAt("Application.Visible", 1);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.messages.Texts(), std::vector<std::string>{"Workbooks.Open に失敗しました (1)"});
    // The template was not opened, so there is no workbook to mark as saved and neither a workbook
    // nor its sheets to release.
    EXPECT_EQ(
        f.LogFrom("Application.FinishPendingExports"),
        (std::vector<std::string>{"Application.FinishPendingExports", "Application.Visible false",
                                  "Application.Quit", "release Workbooks", "release Application"}));
  }
  {
    JobFixture f;
    f.state.FailAt("Application.Quit", 1);
    EXPECT_EQ(f.Run(), 0);  // the files are there, but the application did not end cleanly
    EXPECT_EQ(f.Files().size(), 2u);
    EXPECT_EQ(f.messages.Texts(), std::vector<std::string>{"Application.Quit に失敗しました (1)"});
  }
}

TEST(RunSpreadsheetJob, StagedExportFailuresAreReportedAndTheLastOneDecides) {
  const struct {
    const char* failedFile;
    int result;
  } cases[] = {{"/out/A_甲.pdf", 1}, {"/out/B_乙.pdf", 0}};
  for (const auto& c : cases) {
    JobFixture f(Arrangement::PerCompany, OutputKind::Pdf);
    // These failures come to light when the pending exports are finished, after the arrangement
    // has returned, so the job has to correct the result afterwards.
    f.state.exportFailures = {{PathFromUtf8(c.failedFile), "PDFが作成されませんでした"}};
    // A's failure leaves the last document, B, in order, so the result is 1; B's own failure turns
    // it into 0. Both are reported.
    EXPECT_EQ(f.Run(), c.result) << c.failedFile;
    EXPECT_EQ(f.messages.Texts(),
              std::vector<std::string>{std::string(c.failedFile) + "\nPDFが作成されませんでした"});
    // The backend gives the PDF pass its range, in companies; the job sets none of its own.
    const std::vector<std::string> steps = f.progress.steps;
    // The first pos 0 ends the arrangement, as it does without exports; the second comes after it
    // has returned.
    EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()),
              (std::vector<std::string>{"pos 2", "pos 0", "pos 0"}));
  }
}

// A log: every failure on a line of its own.
class LogMessages : public RecordingMessages {
 public:
  // Fixed at true for the whole run, so failures take the log's form without a flag to set.
  bool ListsEveryFailure() const override { return true; }
};

TEST(RunSpreadsheetJob, ManyFailedDocumentsMakeOneBoxInAWindowAndACauseSaidOnceInALog) {
  // Eight companies as PDFs; LibreOffice gave up on the first seven.
  const auto arrange = [](JobFixture& f) {
    std::vector<TestCompany> companies;
    for (int i = 1; i <= 8; ++i) companies.push_back({"C" + std::to_string(i), "社"});
    f.table = MakeTable(companies);
    // The constructor counted the two companies of the default table, so the count is set again
    // for the eight.
    f.settings.CheckedCount = 8;
    // The paths must match the names the arrangement builds from code and name, such as C1_社.pdf.
    // C8 is left out, so the last document succeeds and both runs return 1.
    for (int i = 1; i <= 7; ++i)
      f.state.exportFailures.push_back(
          {PathFromUtf8("/out/C" + std::to_string(i) + "_社.pdf"), "LibreOfficeが終了しました"});
  };
  JobFixture window(Arrangement::PerCompany, OutputKind::Pdf);
  arrange(window);
  EXPECT_EQ(window.Run(), 1);  // the last document was made
  EXPECT_EQ(
      window.messages.Texts(),
      std::vector<std::string>{"次のファイルを作成できませんでした（全7件）\n"
                               "　C1_社.pdf\n　C2_社.pdf\n　C3_社.pdf\n　C4_社.pdf\n　C5_社.pdf\n"
                               "　ほか2件\n\n最初のエラー：\n/out/C1_社.pdf\n"
                               "LibreOfficeが終了しました"});
  EXPECT_EQ(window.messages.shown[0].style, MessageStyle::Error);

  JobFixture batch(Arrangement::PerCompany, OutputKind::Pdf);
  arrange(batch);
  LogMessages log;
  // Called directly instead of through Run, which would pass the fixture's own window-style
  // messages.
  EXPECT_EQ(RunSpreadsheetJob(batch.backend, batch.table, batch.settings, log, batch.progress), 1);
  // A log hears the cause once, with the first document, then the others it failed.
  ASSERT_EQ(log.shown.size(), 2u);
  EXPECT_EQ(log.shown[0].text, "/out/C1_社.pdf\nLibreOfficeが終了しました");
  // The path is not part of the cause, so seven texts that differ in their file still form one
  // group. Seven less the one told in full make 6, of which 5 are named and 1 counted.
  EXPECT_EQ(log.shown[1].text,
            "次のファイルも「C1_社.pdf」と同じ理由で作成できませんでした（全6件）\n"
            "　C2_社.pdf\n　C3_社.pdf\n　C4_社.pdf\n　C5_社.pdf\n　C6_社.pdf\n　ほか1件");
}

TEST(LeadingWholeNumber, ReadsSignAndDigits) {
  EXPECT_EQ(LeadingWholeNumber("16.0"), 16);
  EXPECT_EQ(LeadingWholeNumber("  +12abc"), 12);
  EXPECT_EQ(LeadingWholeNumber("-3"), -3);
  EXPECT_EQ(LeadingWholeNumber("x12"), 0);
  // Thirty digits do not fit an integer. The test asks for a value above 12 and not for an exact
  // one, which is enough for comparing versions.
  EXPECT_GT(LeadingWholeNumber("123456789012345678901234567890"), 12);
}

}  // namespace
}  // namespace rimbalo::test
