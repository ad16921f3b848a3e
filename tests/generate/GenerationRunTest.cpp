#include "generate/GenerationRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "generate/ElapsedTime.h"
#include "generate/Utf8Path.h"
#include "tests/generate/FakeShell.h"
#include "tests/generate/FakeSpreadsheet.h"
#include "tests/generate/RecordingMessages.h"
#include "tests/generate/RecordingProgress.h"
#include "tests/generate/RecordingWindow.h"
#include "tests/generate/TempFolder.h"
#include "tests/generate/TestTable.h"

namespace rimbalo::test {
namespace {

const std::string kConfirm3 = "作成対象：3件\n処理を開始してもよろしいですか";

struct RunFixture {
  RunFixture() {
    std::ofstream(exe.path() / "Org.xlsx") << "template";
    shell.desktop = desktop.path();
    window.options.FileType = OutputKind::Workbook;
    window.options.Houhou = Arrangement::PerCompany;
  }
  bool Run() { return RunGeneration(table, settings, window, services); }
  std::filesystem::path Folder() const { return desktop.path() / PathFromUtf8("新規フォルダ"); }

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
  RunServices services{messages, progress, shell, backend, exe.path()};
};

TEST(RunGeneration, RefusalsStopBeforeAnythingIsMade) {
  const struct {
    const char* what;
    std::function<void(RunFixture&)> arrange;
    std::vector<std::string> texts;
    bool savesSettings;
  } cases[] = {
      {"empty table",
       [](RunFixture& f) { f.table = CompanyTable(); },
       {"リストにファイル内容がセットされていません\n「読込みファイル」を指定して、リストに内容をセ"
        "ットしてください"},
       false},
      {"none checked",
       [](RunFixture& f) { UncheckAll(f.table); },
       {"チェックの付いた「使用データ」がありません"},
       false},
      {"no template",
       [](RunFixture& f) { std::filesystem::remove(f.exe.path() / "Org.xlsx"); },
       {"実行ファイルと同じ場所にExcelの原本ファイルがありません"},
       true},
      {"no PDF renderer",
       [](RunFixture& f) {
         f.window.options.FileType = OutputKind::WorkbookAndPdf;
         f.state.canExportPdf = false;
       },
       {"PDFの作成に必要なLibreOfficeが見つかりません\nLibreOfficeをインストールするか、作成種別を"
        "「Excel」にしてください"},
       true},
      {"answered No",
       [](RunFixture& f) { f.messages.answers.push_back(MessageAnswer::No); },
       {kConfirm3},
       true},
      {"no desktop",
       [](RunFixture& f) { f.shell.desktop.reset(); },
       {kConfirm3, "デスクトップに「新規フォルダ」を作成できませんでした"},
       true},
  };
  for (const auto& c : cases) {
    RunFixture f;
    c.arrange(f);
    EXPECT_FALSE(f.Run()) << c.what;
    EXPECT_EQ(f.messages.Texts(), c.texts) << c.what;
    EXPECT_EQ(f.window.calls, c.savesSettings ? std::vector<std::string>{"SaveSettings"}
                                              : std::vector<std::string>{})
        << c.what;
    EXPECT_TRUE(f.state.log.empty()) << c.what;  // the application was never started
    EXPECT_TRUE(std::filesystem::is_empty(f.desktop.path())) << c.what;
  }
}

TEST(RunGeneration, PdfRefusalOnlyWhenPdfIsAsked) {
  RunFixture f;
  f.state.canExportPdf = false;  // workbooks only: no renderer needed
  EXPECT_TRUE(f.Run());
}

TEST(RunGeneration, CompletedRunReportsTimeOffersTheFolderAndCloses) {
  const struct {
    MessageAnswer answer;
    bool explorerStarts;
    std::vector<std::string> extraTexts;
    size_t opened;
  } cases[] = {
      {MessageAnswer::Yes, true, {}, 1},
      {MessageAnswer::No, true, {}, 0},
      {MessageAnswer::Yes, false, {"エクスプローラの起動に失敗しました"}, 1},
  };
  for (const auto& c : cases) {
    RunFixture f;
    f.messages.answers = {MessageAnswer::Yes, c.answer};
    f.shell.openSucceeds = c.explorerStarts;
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.window.calls, (std::vector<std::string>{"SaveSettings", "button off", "wait on",
                                                        "wait off", "EndDialog"}));
    const std::vector<std::string> texts = f.messages.Texts();
    ASSERT_EQ(texts.size(), 2 + c.extraTexts.size());
    EXPECT_EQ(texts[0], kConfirm3);
    EXPECT_EQ(f.messages.shown[0].style, MessageStyle::Question);
    EXPECT_TRUE(std::regex_match(
        texts[1],
        std::regex(
            "所要時間 : \\d\\d:\\d\\d:\\d\\d\n\n正常に保存しました\n保存場所を表示しますか")))
        << texts[1];
    EXPECT_EQ(f.messages.shown[1].style, MessageStyle::Question);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.end()), c.extraTexts);
    EXPECT_EQ(f.shell.opened.size(), c.opened);
    if (c.opened) {
      EXPECT_EQ(f.shell.opened[0], f.Folder());
    }
    // The run's settings hold the template beside the executable and the new folder.
    EXPECT_EQ(f.settings.CheckedCount, 3);
    EXPECT_EQ(f.settings.TemplatePath, f.exe.path() / "Org.xlsx");
    EXPECT_EQ(f.settings.OutputFolder, f.Folder());
    EXPECT_EQ(f.state.files.size(), 3u);
    EXPECT_EQ(f.state.files[0].path, f.Folder() / PathFromUtf8("2_二.xlsx"));
  }
}

TEST(RunGeneration, FailedJobLeavesTheWindowOpenAndTheFolderMade) {
  RunFixture f;
  f.state.version = "11.0";
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.window.calls, (std::vector<std::string>{"SaveSettings", "button off", "wait on",
                                                      "wait off", "button on"}));
  EXPECT_EQ(f.messages.Texts(), (std::vector<std::string>{
                                    kConfirm3, "Excel2007以降のバージョンでないと処理できません"}));
  EXPECT_TRUE(std::filesystem::is_directory(f.Folder()));
}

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
