/*
 * Runs RunGeneration from the template check to the closing message, with fakes for the
 * spreadsheet, shell, window and message boxes, and compares what the user would see text by text.
 * RunFixture holds the fakes plus temporary folders for the executable and the desktop; a test
 * changes them, calls Run() and then reads what they recorded. The order expected of a run is
 * refusals, confirmation, new folder, job, closing message. One test puts the job on another
 * thread and has to finish the runner before it reads the results. The last test checks the
 * elapsed time text by itself.
 */
#include "generate/GenerationRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/Utf8Path.h"
#include "generate/ElapsedTime.h"
#include "tests/generate/FakeSpreadsheet.h"
#include "tests/generate/TestTable.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadRunner.h"

namespace rimbalo::test {
namespace {

// The 3 is the number of checked rows in the fixture's table (2, 5 and 9), not its ten rows.
// Changing the check marks there means changing this text and the file counts expected below.
const std::string kConfirm3 = "作成対象：3件\n処理を開始してもよろしいですか";

// Members are initialised in the order they are declared, so services stands last: it is built
// from the fakes above it and reads exe.Path(). Moving it up would use members that do not exist
// yet.
struct RunFixture {
  // The member initialisers have run by now. The body adds what an ordinary run needs to succeed:
  // a template beside the executable, a desktop, and the choice of one workbook per company.
  RunFixture() {
    std::ofstream(exe.Path() / "Org.xlsx") << "template";
    shell.desktop = desktop.Path();
    window.options.FileType = OutputKind::Workbook;
    window.options.Houhou = Arrangement::PerCompany;
  }
  // Settings are taken from the window here, so a test has to change window.options before calling
  // this. They are kept in the fixture because RunGeneration fills in the template path and the
  // output folder, which tests read afterwards.
  bool Run() {
    settings = window.SettingsFor(table);
    return RunGeneration(table, settings, window, services);
  }
  // The first name tried for the output folder. It is the right one here because the temporary
  // desktop starts empty, so no number is added.
  std::filesystem::path Folder() const { return desktop.Path() / PathFromUtf8("新規フォルダ"); }

  TempFolder exe;
  TempFolder desktop;
  FakeSpreadsheet state;
  FakeBackend backend{state};
  RecordingMessages messages;
  RecordingProgress progress;
  FakeShell shell;
  RecordingWindow window;
  // Three of ten rows checked.
  CompanyTable table = MakeTable({{"1", "一", false},
                                  {"2", "二"},
                                  {"3", "三", false},
                                  {"4", "四", false},
                                  {"5", "五"},
                                  {"6", "六", false},
                                  {"7", "七", false},
                                  {"8", "八", false},
                                  {"9", "九"},
                                  {"10", "十", false}});
  GenerationSettings settings;
  StopRequest stop;
  // The template is looked for in the executable's folder alone unless a test replaces
  // dataFolders. No runner is given, so the job is over when RunGeneration returns.
  RunServices services{messages, progress, shell, backend, {exe.Path()}, nullptr, &stop};
};

// The expected texts also fix the order of the checks. The template and PDF cases show no
// confirmation, so both are tested before the user is asked; the desktop case shows it first, so
// the folder is made after the answer.
TEST(RunGeneration, RefusalsStopBeforeAnythingIsMade) {
  const struct {
    const char* what;
    std::function<void(RunFixture&)> arrange;
    std::vector<std::string> texts;
  } cases[] = {
      {"no template",
       [](RunFixture& f) { std::filesystem::remove(f.exe.Path() / "Org.xlsx"); },
       {"実行ファイルと同じ場所にExcelの原本ファイルがありません\n\n探した場所：\n{template}"}},
      {"no PDF renderer",
       [](RunFixture& f) {
         // The PDF check depends on both settings: a kind that includes PDFs and a backend that
         // cannot export them. Either one alone lets the run go on.
         f.window.options.FileType = OutputKind::WorkbookAndPdf;
         f.state.canExportPdf = false;
       },
       {"PDFの作成に必要なLibreOfficeが見つかりません\nLibreOfficeをインストールするか、作成種別を"
        "「Excel」にしてください"}},
      {"answered No",
       [](RunFixture& f) { f.messages.answers.push_back(MessageAnswer::No); },
       {kConfirm3}},
      {"no desktop",
       [](RunFixture& f) { f.shell.desktop.reset(); },
       {kConfirm3, "デスクトップに「新規フォルダ」を作成できませんでした"}},
  };
  // A new fixture for each case keeps the answers, recordings and folders of one refusal out of
  // the next.
  for (const auto& c : cases) {
    RunFixture f;
    c.arrange(f);
    EXPECT_FALSE(f.Run()) << c.what;
    std::vector<std::string> texts = c.texts;
    for (std::string& text : texts) {
      // The temporary path is known only once the fixture exists, so the table holds a
      // placeholder. Its braces are escaped because a regular expression reads them as a repeat
      // count.
      text = std::regex_replace(text, std::regex("\\{template\\}"),
                                PathToUtf8(f.exe.Path() / "Org.xlsx"));
    }
    EXPECT_EQ(f.messages.Texts(), texts) << c.what;
    EXPECT_TRUE(f.window.calls.empty()) << c.what;
    EXPECT_TRUE(f.state.log.empty()) << c.what;  // the application was never started
    EXPECT_TRUE(std::filesystem::is_empty(f.desktop.Path())) << c.what;
  }
}

// Three folders are searched in order: the first has no template, the second has a folder of that
// name, and the third has the file. The path that reaches the settings therefore has to be the
// third one.
TEST(RunGeneration, TemplateComesFromTheFirstPlaceThatHoldsIt) {
  RunFixture f;
  TempFolder user;
  TempFolder package;
  f.services.dataFolders = {f.exe.Path(), user.Path(), package.Path()};
  std::filesystem::remove(f.exe.Path() / "Org.xlsx");
  std::filesystem::create_directory(user.Path() / "Org.xlsx");  // a folder is passed over
  std::ofstream(package.Path() / "Org.xlsx") << "template";
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.settings.TemplatePath, package.Path() / "Org.xlsx");

  // With none of them holding it, the message names every place, in the order looked at.
  RunFixture none;
  // The first folder lost its template and the second never had one, so the search runs through
  // the whole list and fails.
  none.services.dataFolders = {none.exe.Path(), user.Path()};
  std::filesystem::remove(none.exe.Path() / "Org.xlsx");
  EXPECT_FALSE(none.Run());
  EXPECT_EQ(none.messages.Texts(),
            std::vector<std::string>{"実行ファイルと同じ場所にExcelの原本ファイルがありません\n\n"
                                     "探した場所：\n" +
                                     PathToUtf8(none.exe.Path() / "Org.xlsx") + "\n" +
                                     PathToUtf8(user.Path() / "Org.xlsx")});
}

TEST(RunGeneration, PdfRefusalOnlyWhenPdfIsAsked) {
  RunFixture f;
  f.state.canExportPdf = false;  // workbooks only: no renderer needed
  EXPECT_TRUE(f.Run());
}

// The queued answers are used in order: the first accepts the confirmation, the second replies to
// the offer to show the folder. A file manager that does not start adds a message, but the run
// still returns true and closes the window.
TEST(RunGeneration, CompletedRunReportsTimeOffersTheFolderAndCloses) {
  const struct {
    MessageAnswer answer;
    bool explorerStarts;
    std::vector<std::string> extraTexts;
    // Counts attempts, not successes: the case whose file manager fails still expects 1.
    size_t opened;
  } cases[] = {
      {MessageAnswer::Yes, true, {}, 1},
      {MessageAnswer::No, true, {}, 0},
#ifdef _WIN32
      {MessageAnswer::Yes, false, {"エクスプローラの起動に失敗しました\n"}, 1},
#else
      {MessageAnswer::Yes, false, {"ファイルマネージャの起動に失敗しました\n"}, 1},
#endif
  };
  for (const auto& c : cases) {
    RunFixture f;
    f.messages.answers = {MessageAnswer::Yes, c.answer};
    f.shell.openSucceeds = c.explorerStarts;
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.window.calls,
              (std::vector<std::string>{"button off", "wait on", "wait off", "EndDialog"}));
    const std::vector<std::string> texts = f.messages.Texts();
    // Two boxes appear in every case, the confirmation and the completion text, and a failed start
    // of the file manager adds a third. This has to be an ASSERT, since the lines below index into
    // the list.
    ASSERT_EQ(texts.size(), 2 + c.extraTexts.size());
    EXPECT_EQ(texts[0], kConfirm3);
    EXPECT_EQ(f.messages.shown[0].style, MessageStyle::Question);
    // The folder on a line of its own after the completion text.
    const std::string folderLine = "\n" + PathToUtf8(f.Folder());
    ASSERT_GT(texts[1].size(), folderLine.size());
    // The path is compared as plain text and cut off before the pattern is matched, because
    // characters such as dots in it would have a meaning of their own in a regular expression.
    EXPECT_EQ(texts[1].substr(texts[1].size() - folderLine.size()), folderLine);
    EXPECT_TRUE(std::regex_match(
        texts[1].substr(0, texts[1].size() - folderLine.size()),
        std::regex(
            "所要時間 : \\d\\d:\\d\\d:\\d\\d\n\n正常に保存しました\n保存場所を表示しますか")))
        << texts[1];
    EXPECT_EQ(f.messages.shown[1].style, MessageStyle::Question);
    for (size_t i = 0; i < c.extraTexts.size(); ++i) {
      EXPECT_EQ(texts[2 + i], c.extraTexts[i] + PathToUtf8(f.Folder()));
    }
    EXPECT_EQ(f.shell.opened.size(), c.opened);
    if (c.opened) {
      EXPECT_EQ(f.shell.opened[0], f.Folder());
    }
    // The run's settings hold the template beside the executable and the new folder.
    EXPECT_EQ(f.settings.CheckedCount, 3);
    EXPECT_EQ(f.settings.TemplatePath, f.exe.Path() / "Org.xlsx");
    EXPECT_EQ(f.settings.OutputFolder, f.Folder());
    EXPECT_EQ(f.state.files.size(), 3u);
    // Row 2 is the first checked row, so its label, the code and name joined by an underscore,
    // names the first file.
    EXPECT_EQ(f.state.files[0].path, f.Folder() / PathFromUtf8("2_二.xlsx"));
  }
}

// Version 11.0 is refused by the job itself, after the confirmation and after the folder was made.
// That is why the folder exists, and why the button is switched on again instead of the dialog
// ending.
TEST(RunGeneration, FailedJobLeavesTheWindowOpenAndTheFolderMade) {
  RunFixture f;
  f.state.version = "11.0";
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.window.calls,
            (std::vector<std::string>{"button off", "wait on", "wait off", "button on"}));
  EXPECT_EQ(f.messages.Texts(), (std::vector<std::string>{
                                    kConfirm3, "Excel2007以降のバージョンでないと処理できません"}));
  EXPECT_TRUE(std::filesystem::is_directory(f.Folder()));
}

// With save 1 failing, saves 2 and 3 succeed and the run counts as completed; with save 3 failing,
// the last result is a failure. Both leave two files made and one not made, so the counts agree
// while the result, box style and window differ.
TEST(RunGeneration, ARunWithAFailedFileTellsWhatWasMadeInsteadOfSuccess) {
  const struct {
    int failedSave;  // of the three
    bool completed;  // the run's result is its last save's
  } cases[] = {{1, true}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failedSave);
    RunFixture f;
    f.state.writesFiles = true;
    f.state.FailAt("Workbook.SaveAs", c.failedSave);
    EXPECT_EQ(f.Run(), c.completed);
    const std::vector<std::string> texts = f.messages.Texts();
    // The confirmation comes first and the closing text last; the box between them belongs to the
    // failed save.
    ASSERT_EQ(texts.size(), 3u);
    const std::string counts =
        "\n\n作成できなかったファイルがあります\n作成したファイル：2件\n作成しなかったファイル：1件"
        "\n" +
        std::string(c.completed ? "保存場所を表示しますか\n" : "") + PathToUtf8(f.Folder());
    EXPECT_TRUE(texts[2].starts_with("所要時間 : ")) << texts[2];
    EXPECT_TRUE(texts[2].ends_with(counts)) << texts[2];
    EXPECT_EQ(f.messages.shown[2].style,
              c.completed ? MessageStyle::Question : MessageStyle::Error);
    // The window closes or stays as after any run with that result.
    EXPECT_EQ(f.window.calls.back(), c.completed ? "EndDialog" : "button on");
    // No answer is queued, which counts as Yes, so the completed run opens the folder once. The
    // other run makes no offer and opens nothing.
    EXPECT_EQ(f.shell.opened.size(), c.completed ? 1u : 0u);
  }
}

// The texts after the confirmation of a run stopped with `made` of three workbooks made.
std::string StoppedText(int made, const std::filesystem::path& folder) {
  // The two counts add up to the three checked companies: with one made, the text says 1 and 2.
  return "処理を中止しました\n中止までに作成したファイルは残してあります\n作成したファイル：" +
         std::to_string(made) + "件\n作成しなかったファイル：" + std::to_string(3 - made) + "件\n" +
         PathToUtf8(folder);
}

// The request arrives in the middle of the first save. That save still completes, and the second
// company is not begun, which gives one file made and two not made.
TEST(RunGeneration, StopEndsTheRunAfterTheCompanyInHandAndTellsWhatWasMade) {
  RunFixture f;
  f.state.writesFiles = true;
  // The user stops while the first company is being saved.
  f.state.onCall = [&](const std::string& member) {
    if (member == "Workbook.SaveAs") f.stop.Request();
  };
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.state.FileNames().size(), 1u);  // the company in hand was finished
  EXPECT_EQ(f.messages.Texts(), (std::vector<std::string>{kConfirm3, StoppedText(1, f.Folder())}));
  // The window stays open, ready for the next run; the application was let go.
  EXPECT_EQ(f.window.calls,
            (std::vector<std::string>{"button off", "wait on", "wait off", "button on"}));
  EXPECT_EQ(f.state.Calls("Application.Quit").size(), 1u);
}

// The window's side returns while the job works on another thread, so the results are checked
// twice: before the end, with the button off and the wait display on, and after Finish().
TEST(RunGeneration, JobOffTheWindowsThreadCanBeStoppedWhileItWaits) {
  RunFixture f;
  f.state.writesFiles = true;
  // Atomic because the job's thread adds to it while this thread polls it.
  std::atomic<int> saves{0};
  // Every save takes a while, as a real backend's does.
  f.state.onCall = [&](const std::string& member) {
    if (member != "Workbook.SaveAs") return;
    ++saves;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  RecordingMessages jobMessages;  // nothing is shown from the job here
  ThreadRunner runner(jobMessages, f.progress);
  f.services.runner = &runner;
  EXPECT_FALSE(f.Run());  // returns at once: the job goes on
  EXPECT_EQ(f.window.calls, (std::vector<std::string>{"button off", "wait on"}));
  while (saves == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  f.stop.Request();  // 中止
  // Has to come before the file names and messages are read: until the job has ended, its thread
  // may still be changing them. The closing message and the last two window calls are expected
  // after this.
  runner.Finish();
  const int made = static_cast<int>(f.state.FileNames().size());
  EXPECT_GE(made, 1);
  // The request follows the start of the first save by a few milliseconds and a save takes at
  // least 100, which leaves time to stop before the third. One or two files are accepted, since
  // thread timing decides between them.
  EXPECT_LT(made, 3);
  EXPECT_EQ(f.messages.Texts(),
            (std::vector<std::string>{kConfirm3, StoppedText(made, f.Folder())}));
  EXPECT_EQ(f.window.calls,
            (std::vector<std::string>{"button off", "wait on", "wait off", "button on"}));
  EXPECT_TRUE(jobMessages.shown.empty());
}

// 3725 seconds is 1 hour, 2 minutes and 5 seconds. A full day is dropped, so 25 hours shows as
// 01:00:00, and a negative time shows as zero.
TEST(ElapsedTimeText, ShowsHoursWithinTheDay) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {{0, "00:00:00"},     {65, "00:01:05"},        {3725, "01:02:05"},
               {86399, "23:59:59"}, {25 * 3600, "01:00:00"}, {-5, "00:00:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ElapsedTimeText(c.seconds), std::string("所要時間 : ") + c.text + "\n\n");
  }
}

}  // namespace
}  // namespace rimbalo::test
