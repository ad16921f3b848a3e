/*
 * Drives the main dialog's core without a real window: tests put values into fake controls, a
 * memory profile and a temporary folder, call the handlers a window would call, and read the
 * effects back from those fakes. Open builds the core and initialises it from the profile, so
 * stored values and sample files must be in place before it. From there LoadFile fills the table,
 * OnCommand and SetRowChecked set its checks, and OnOK stores the options, asks, and starts the
 * job. Without a runner the job has ended when OnOK returns; with HeldRunner it waits, so the
 * state during a run can be examined.
 */
#include "dialog/MainDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/Utf8Path.h"
#include "generate/native/NativeBackend.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/dialog/FakeDialogView.h"
#include "tests/settings/MemoryProfile.h"
#include "tests/settings/November2022.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"

namespace rimbalo {
namespace {

using namespace main_dialog;

// The main dialog core over fake controls, an in-memory profile and a folder of its own
// that holds the executable's files, the desktop and the data files.
class MainDialogTest : public ::testing::Test {
 protected:
  // The folder is named after the test and the random seed, so tests of different names do not
  // share files. The same name can come up again in a later run, which is why leftovers are
  // removed before the folders are made.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          (std::string("rimbalo-dialog-") + info->name() + "-" +
           std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "exe");
    std::filesystem::create_directories(dir / "desktop");
    // This is enough for a test that needs the template to exist, but a job that really opens it
    // fails. The run tests count on that failure.
    std::ofstream(dir / "exe" / "Org.xlsx") << "not a workbook";
    // The stored path names a file that does not exist, so opening leaves the list empty and shows
    // no message. A test that wants data at opening overwrites this value or clears the profile.
    profile.WriteText("Path", PathToUtf8(dir / "none.csv"));
    shell.desktop = dir / "desktop";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes a data file of `rows` companies and returns its path.
  std::filesystem::path DataFile(const std::string& name, int rows) {
    // The name may hold Japanese characters or a subfolder such as "exe/sample.csv", hence the
    // conversion from UTF-8. The subfolder has to exist already.
    const auto path = dir / PathFromUtf8(name);
    std::ofstream out(path);
    // A row has 74 cells: code, name and 72 figures that differ by row and column. Row 1 reads
    // 101, Company 1, 1002, 1003 and so on up to 1073.
    for (int i = 0; i < rows; ++i) {
      out << 100 + i << ",Company " << i;
      for (int c = 2; c < 74; ++c) out << ',' << i * 1000 + c;
      out << '\n';
    }
    return path;
  }
  // Opens the dialog as the window does after building its controls.
  MainDialog& Open(JobRunner* runner = nullptr) {
    // Forgets the writes a test made while arranging its profile, so that writeOrder afterwards
    // holds just what the core itself stored, at opening or later.
    profile.writeOrder.clear();
    core = std::make_unique<MainDialog>(
        window, list, profile, messages,
        RunEnvironment{progress,
                       shell,
                       [this] {
                         // The executable path points at nothing and native pages are off, so this
                         // backend has no way to make PDFs. Runs that ask for workbooks alone are
                         // not stopped by that.
                         return std::make_unique<NativeBackend>(PdfRendererOptions{
                             .executable = dir / "no-office", .nativePages = false});
                       },
                       {dir / "exe"},
                       runner});
    // The window rectangle is 600 wide and 400 high, the minimum size a later test expects. The
    // fixed date makes the default text for the current month predictable.
    core->OnInitDialog(Rect{100, 50, 700, 450}, November2022());
    return *core;
  }
  int CheckedRows() const { return core->Table().CheckedCount(); }

  std::filesystem::path dir;
  MemoryProfile profile;
  // The default answer is No, so a run that gets as far as its question is declined there. Tests
  // that want the job to start set the answer to Yes first.
  test::RecordingMessages messages{MessageAnswer::No};
  FakeDialogWindow window;
  FakeList list;
  test::RecordingProgress progress;
  test::FakeShell shell;
  // Declared last and so destroyed first, while the fakes it was given still exist.
  std::unique_ptr<MainDialog> core;
};

TEST_F(MainDialogTest, FirstStartShowsTheDefaultsAndLoadsTheSample) {
  // Drops the path stored by SetUp as well. With no path stored at all, the sample beside the
  // executable is loaded.
  profile.values.clear();
  const auto sample = DataFile("exe/sample.csv", 3);
  Open();
  EXPECT_EQ(window.checked, (std::set<int>{kNameRight, kOutputBoth, kAllByKind, kTabCodeAndName}));
  EXPECT_EQ(window.ComboIndex(kFirstMonth), 3);
  EXPECT_EQ(window.ColourOf(kSalesColour), Colour::FromRgb(255, 0, 0));
  EXPECT_EQ(window.ColourOf(kProfitColour), Colour::FromRgb(0, 0, 255));
  EXPECT_EQ(window.Text(kNowText), "2022年11月現在");
  EXPECT_EQ(window.Text(kPathBox), PathToUtf8(std::filesystem::path(sample).make_preferred()));
  EXPECT_EQ(core->Table().RowCount(), 3);
  EXPECT_EQ(list.fits, 1);
  EXPECT_TRUE(messages.shown.empty());
  // Opening with defaults must not write them to the profile.
  EXPECT_TRUE(profile.writeOrder.empty());
}

TEST_F(MainDialogTest, RestoreBringsStoredValuesIntoRangeAndPutsChecksByPosition) {
  profile.WriteText("Path", PathToUtf8(DataFile("data.csv", 8)));
  // Below the range goes to the first choice, above it to the last: -3 gives the left position,
  // and month 13 becomes 12, which is combo index 11.
  profile.WriteInt("NamePos", -3);
  profile.WriteInt("FirstMon", 13);
  profile.WriteInt("Houhou", 1);
  profile.WriteInt("TabCol1", 0x123456);
  // Five checks are stored for a file of eight rows. They are applied from the top, and rows 5 to
  // 7 stay unchecked.
  profile.WriteInt("Max", 5);
  profile.WriteBytes("OnOff", {1, 0, 1, 1, 0});
  profile.WriteText("NowText", "");
  Open();
  EXPECT_TRUE(window.IsChecked(kNameLeft) && window.IsChecked(kAllByCompany));
  EXPECT_EQ(window.ComboIndex(kFirstMonth), 11);
  EXPECT_EQ(window.ColourOf(kSalesColour), Colour::FromBgr(0x123456));
  EXPECT_EQ(window.Text(kNowText), "");  // stored empty is not the date default
  const bool expected[] = {true, false, true, true, false, false, false, false};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(core->Table().IsChecked(i), expected[i]) << "row " << i;
  EXPECT_GE(list.repaints, 1);
}

TEST_F(MainDialogTest, RunRefusesWithoutRowsOrChecksAndStoresNothing) {
  Open();
  EXPECT_FALSE(core->OnOK());
  ASSERT_EQ(messages.shown.size(), 1u);
  // A result of 0 from rfind with start 0 means the message begins with this line; what follows it
  // is left open.
  EXPECT_EQ(messages.shown[0].text.rfind("リストにファイル内容がセットされていません\n", 0), 0u);

  ASSERT_TRUE(core->LoadFile(DataFile("a.csv", 3)));
  EXPECT_FALSE(core->OnOK());
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, "チェックの付いた「使用データ」がありません");
  EXPECT_TRUE(profile.writeOrder.empty());
}

TEST_F(MainDialogTest, ARunStoresTheShownOptionsInOrderBeforeItsLaterRefusals) {
  const auto data = DataFile("data.csv", 4);
  profile.WriteText("Path", PathToUtf8(data));
  Open();
  core->SetRowChecked(1, true);
  core->SetRowChecked(3, true);
  // As the stored index is read: the second button wins over the third.
  window.checked = {kNameCentre, kNameRight, kOutputWorkbook, kAllByCompany, kTabCompanyName};
  // The combo index counts from 0 and the setting from 1, so index 11 has to arrive in FirstMon as
  // 12.
  window.combos[kFirstMonth] = 11;
  window.texts[kNowText] = "2024年1月現在";
  window.colours[kProfitColour] = Colour::FromRgb(0, 255, 0);

  EXPECT_FALSE(core->OnOK());  // declined at the question
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "作成対象：2件\n処理を開始してもよろしいですか");
  // The options are stored although the question was declined, so storing comes before asking. The
  // order of the keys is part of what is checked.
  EXPECT_EQ(profile.writeOrder,
            (std::vector<std::string>{"OnOff", "Max", "Path", "NamePos", "FirstMon", "NowText",
                                      "FileType", "Houhou", "TabName", "TabCol1", "TabCol2"}));
  EXPECT_EQ(profile.ReadBytes("OnOff"), (std::vector<uint8_t>{0, 1, 0, 1}));
  EXPECT_EQ(profile.ReadText("Path", ""), PathToUtf8(data));
  const GenerationSettings& s = core->Settings();
  EXPECT_EQ(s.CheckedCount, 2);
  EXPECT_EQ(s.NamePos, NamePosition::Centre);
  EXPECT_EQ(s.FirstMon, 12);
  EXPECT_EQ(s.NowText, "2024年1月現在");
  EXPECT_EQ(s.FileType, OutputKind::Workbook);
  EXPECT_EQ(s.Houhou, Arrangement::AllByCompany);
  EXPECT_EQ(s.TabName, TabNaming::Name);
  EXPECT_EQ(s.TabCol2, Colour::FromRgb(0, 255, 0));
  // Declining leaves no output folder behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "desktop"));

  // PDFs without LibreOffice, and a missing template: refused, the options stored again.
  const struct {
    const char* what;
    std::function<void()> arrange;
    int message;
  } refusals[] = {
      {"no PDF renderer", [&] { window.checked.insert(kOutputPdf); }, msg::kNoPdfRenderer},
      {"no template", [&] { std::filesystem::remove(dir / "exe" / "Org.xlsx"); }, msg::kNoTemplate},
  };
  // The cases build on each other. The PDF button stays checked in the second one, yet the missing
  // template is the single message, so the template is looked for before the renderer. Swapping
  // the cases would break the first, which needs the template in place. Neither gets as far as the
  // question.
  for (const auto& r : refusals) {
    r.arrange();
    messages.shown.clear();
    profile.writeOrder.clear();
    EXPECT_FALSE(core->OnOK()) << r.what;
    EXPECT_EQ(profile.writeOrder.size(), 11u) << r.what;
    ASSERT_EQ(messages.shown.size(), 1u) << r.what;
    // The missing template's message goes on with the places looked at.
    EXPECT_EQ(messages.shown[0].text.rfind(*LookupString(r.message), 0), 0u) << r.what;
  }
}

TEST_F(MainDialogTest, AFailedJobLeavesItsFolderAndTheRunButtonUsable) {
  Open();
  ASSERT_TRUE(core->LoadFile(DataFile("a.csv", 2)));
  core->OnCommand(kCheckAllButton);
  window.checked = {kOutputWorkbook, kPerCompany, kNameLeft, kTabCode};
  window.colours = {{kSalesColour, Colour()}, {kProfitColour, Colour()}};
  messages.answer = MessageAnswer::Yes;
  EXPECT_FALSE(core->OnOK());  // the template is no workbook: the job fails and says so
  ASSERT_FALSE(window.log.empty());
  // The log is not cleared after opening and loading, so this also demands that neither of them
  // logs anything. The last entry shows the button enabled again even though the job failed.
  EXPECT_EQ(window.log.front(), "enable 1 off");
  EXPECT_EQ(window.log.back(), "enable 1 on");
  EXPECT_TRUE(window.disabled.empty());
  // A failed job keeps its folder, unlike a stopped run that made nothing, whose folder is
  // removed.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "desktop" / PathFromUtf8("新規フォルダ")));
  EXPECT_EQ(core->Table().RowCount(), 2);
}

TEST_F(MainDialogTest, DuringARunOnlyStopIsTakenAndAStopSaysWhatWasMade) {
  HeldRunner runner;
  Open(&runner);
  ASSERT_TRUE(core->LoadFile(DataFile("a.csv", 2)));
  const std::string shownPath = window.Text(kPathBox);
  core->OnCommand(kCheckAllButton);
  window.checked = {kOutputWorkbook, kPerCompany, kNameLeft, kTabCode};
  window.colours = {{kSalesColour, Colour()}, {kProfitColour, Colour()}};
  messages.answer = MessageAnswer::Yes;
  // OnOK returns with the run still going, because the runner has merely stored the job.
  EXPECT_FALSE(core->OnOK());
  ASSERT_TRUE(runner.Holding());
  messages.shown.clear();  // the question before the run
  EXPECT_TRUE(core->Running());
  EXPECT_EQ(window.Text(kClose), "中止");
  for (int id : {kRun, kBrowse, kList, kOutputPdf, kFirstMonth, kSalesColour, kCheckAllButton}) {
    EXPECT_TRUE(window.disabled.count(id)) << id;
  }
  // The close button serves as the stop button during a run, so it must stay usable.
  EXPECT_FALSE(window.disabled.count(kClose));

  // The job reads the table: drops, check commands and the run button change nothing.
  const std::filesystem::path other[] = {DataFile("b.csv", 5)};
  core->OnDropFiles(other);
  EXPECT_EQ(core->Table().RowCount(), 2);
  EXPECT_EQ(window.Text(kPathBox), shownPath);
  for (int id : {kUncheckAllButton, int(list_menu::kInvertChecks), kBrowse}) core->OnCommand(id);
  core->SetRowChecked(0, false);
  EXPECT_EQ(CheckedRows(), 2);
  EXPECT_FALSE(core->OnOK());
  EXPECT_TRUE(messages.shown.empty());

  // The first cancel asks for the stop and disables the button; a second one changes nothing and
  // still does not close the window.
  EXPECT_FALSE(core->OnCancel());  // 中止: the window stays
  EXPECT_EQ(window.Text(kClose), "中止中...");
  EXPECT_TRUE(window.disabled.count(kClose));
  EXPECT_FALSE(core->OnCancel());

  // Runs the job and its completion here, on the test's own thread. The stop was asked for before
  // the job began, so neither of the two companies' files is made, which gives the count of 2 in
  // the message.
  runner.Finish(messages, progress);
  EXPECT_FALSE(core->Running());
  // The job's own failure (the template here is no workbook) comes first; then the stop.
  ASSERT_FALSE(messages.shown.empty());
  // Nothing was made: a stop told as information, and the empty folder gone again.
  EXPECT_EQ(messages.shown.back().style, MessageStyle::Information);
  EXPECT_EQ(messages.shown.back().text, std::string(*LookupString(msg::kRunStopped)) + "\n" +
                                            std::string(*LookupString(msg::kStoppedNothingMade)) +
                                            "\n" + FormatString(msg::kFilesNotMadeCount, {"2"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "desktop" / PathFromUtf8("新規フォルダ")));
  EXPECT_EQ(window.Text(kClose), "終了(&C)");
  EXPECT_TRUE(window.disabled.empty());
  // A stop asked for during the run must not turn into closing the window once the run is over.
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "EndDialog"), 0);
  EXPECT_TRUE(core->OnCancel());  // no run: 終了 closes
}

TEST_F(MainDialogTest, DropLoadsTheFirstEntryThatIsNotAFolderOfAtMostAHundred) {
  Open();
  const auto first = DataFile("first.csv", 2);
  const auto second = DataFile("second.csv", 5);
  const std::filesystem::path folder = dir;
  const std::filesystem::path notLocal;

  core->OnDropFiles(std::vector{folder, notLocal, folder});
  EXPECT_EQ(core->Table().RowCount(), 0);
  EXPECT_TRUE(messages.shown.empty());

  // Both files would do; the one standing earlier in the drop wins, not the first by name.
  core->OnDropFiles(std::vector{folder, notLocal, second, first});
  EXPECT_EQ(window.Text(kPathBox), PathToUtf8(second));
  EXPECT_EQ(core->Table().RowCount(), 5);

  std::vector<std::filesystem::path> many(100, folder);
  many.push_back(first);  // entry 101 is never looked at
  core->OnDropFiles(many);
  EXPECT_EQ(window.Text(kPathBox), PathToUtf8(second));
  // With one folder fewer the file moves from entry 101 to entry 100, the last one looked at, and
  // is loaded.
  many.erase(many.begin());
  core->OnDropFiles(many);
  EXPECT_EQ(window.Text(kPathBox), PathToUtf8(first));
  EXPECT_EQ(CheckedRows(), 0);

  // A missing file goes to the reader, which says so; the list keeps its rows.
  core->OnDropFiles(std::vector{dir / "gone.csv"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("ファイルのオープンに失敗しました"), std::string::npos);
  // A load that fails to open its file keeps the old rows, whereas an empty file loads
  // successfully and empties the list.
  EXPECT_EQ(core->Table().RowCount(), 2);
  EXPECT_TRUE(profile.writeOrder.empty());
}

TEST_F(MainDialogTest, BrowseLoadsTheChosenFileAndCancelChangesNothing) {
  Open();
  // The chooser's answer is still empty here, which stands for a cancel.
  core->BrowseDataFile();
  EXPECT_EQ(core->Table().RowCount(), 0);
  EXPECT_EQ(list.reloads, 0);
  window.chosenFile = PathToUtf8(DataFile("選んだ.csv", 4));
  EXPECT_TRUE(core->OnCommand(kBrowse));
  EXPECT_EQ(core->Table().RowCount(), 4);
  EXPECT_EQ(window.Text(kPathBox), window.chosenFile);
  EXPECT_EQ(list.reloads, 1);
  EXPECT_EQ(list.fits, 1);
  EXPECT_EQ(CheckedRows(), 0);
}

TEST_F(MainDialogTest, ABoxAboutALoadStandsOverTheListAsLoaded) {
  Open();
  ASSERT_TRUE(core->LoadFile(DataFile("three.csv", 3)));
  std::vector<int> reloadsBehindBoxes;
  // Notes the reload count at the moment a box is up. Checking it after LoadFile returned could
  // not tell whether the list was refreshed before or after the box.
  messages.whileShown = [&] { reloadsBehindBoxes.push_back(list.reloads); };
  const int reloads = list.reloads;
  std::ofstream(dir / "empty.csv").close();
  ASSERT_TRUE(core->LoadFile(dir / "empty.csv"));
  EXPECT_EQ(core->Table().RowCount(), 0);
  ASSERT_EQ(messages.Texts(),
            (std::vector{FormatString(msg::kDataIsEmpty, {PathToUtf8(dir / "empty.csv")})}));
  // The emptied list was shown before the box that says so.
  EXPECT_EQ(reloadsBehindBoxes, (std::vector{reloads + 1}));
}

TEST_F(MainDialogTest, CheckCommandsFromButtonsAndTheListMenu) {
  Open();
  ASSERT_TRUE(core->LoadFile(DataFile("c.csv", 7)));
  const CompanyTable& t = core->Table();
  EXPECT_TRUE(core->OnCommand(kCheckAllButton));
  EXPECT_EQ(CheckedRows(), 7);
  EXPECT_TRUE(core->OnCommand(list_menu::kUncheckAll));
  EXPECT_EQ(CheckedRows(), 0);
  EXPECT_TRUE(core->OnCommand(list_menu::kCheckAll));
  EXPECT_TRUE(core->OnCommand(kUncheckAllButton));
  EXPECT_EQ(CheckedRows(), 0);

  core->OnCommand(list_menu::kCheckSelected);  // nothing selected: nothing changes
  EXPECT_EQ(CheckedRows(), 0);
  list.selected = {2, 5};
  core->OnCommand(list_menu::kCheckSelected);
  EXPECT_TRUE(t.IsChecked(2) && t.IsChecked(5) && CheckedRows() == 2);
  core->OnCommand(list_menu::kInvertChecks);
  // Two of seven rows were checked, so inverting leaves five.
  EXPECT_EQ(CheckedRows(), 5);
  EXPECT_FALSE(t.IsChecked(2));
  core->OnCommand(list_menu::kInvertChecks);
  EXPECT_TRUE(t.IsChecked(2) && t.IsChecked(5) && CheckedRows() == 2);
  core->OnCommand(list_menu::kUncheckSelected);
  EXPECT_EQ(CheckedRows(), 0);
  // Nine commands ran above, the one with an empty selection among them, and nine repaints are
  // expected for the whole test, opening and loading included.
  EXPECT_EQ(list.repaints, 9);
  EXPECT_FALSE(core->OnCommand(kAbout));  // not the core's
}

TEST_F(MainDialogTest, ListMenuOpensOnlyOnARow) {
  Open();
  window.menuCommand = list_menu::kCheckAll;
  core->ShowListMenu(-1);  // empty list
  // Row 0 does not exist in an empty list, so a row number that is not negative is still checked
  // against the table.
  core->ShowListMenu(0);
  EXPECT_EQ(window.menusShown, 0);
  ASSERT_TRUE(core->LoadFile(DataFile("m.csv", 3)));
  core->ShowListMenu(-1);  // below the last row
  EXPECT_EQ(window.menusShown, 0);
  core->ShowListMenu(1);
  EXPECT_EQ(window.menusShown, 1);
  // The command the menu answers with is carried out as if it had come from a button.
  EXPECT_EQ(CheckedRows(), 3);
  window.menuCommand = 0;  // closed without a choice
  core->ShowListMenu(2);
  EXPECT_EQ(CheckedRows(), 3);
}

TEST_F(MainDialogTest, NeverSmallerThanAtOpeningAndTheListTakesTheRest) {
  MainDialog early(window, list, profile, messages,
                   RunEnvironment{progress, shell, {}, {dir / "exe"}});
  EXPECT_FALSE(early.OnGetMinMaxInfo());  // nothing known before initialisation
  Open();
  EXPECT_EQ(core->OnGetMinMaxInfo(), (Size{600, 400}));

  // Without measured margins the width loses 18 and the list ends 8 above the lower edge: 621 - 18
  // = 603, and 380 - 159 - 8 = 213. The bar keeps its height of 9.
  const Rect bar{12, 150, 617, 159};  // progress bar, client coordinates
  const struct {
    int cx, cy;
    Size progress, list;
  } cases[] = {
      {621, 380, {603, 9}, {603, 213}},
      {741, 450, {723, 9}, {723, 283}},
      {4, 4, {0, 9}, {0, 0}},  // minimised: zero, never negative
  };
  for (const auto& c : cases) {
    const ResizedControls r = core->OnSize(c.cx, c.cy, bar);
    EXPECT_EQ(r.progress, c.progress) << c.cx << "x" << c.cy;
    EXPECT_EQ(r.list, c.list) << c.cx << "x" << c.cy;
  }
}

TEST_F(MainDialogTest, MarginsMeasuredAtOpeningAreKeptAfterAResize) {
  Open();
  const Rect bar{12, 150, 617, 159};
  // The margins come from the list's size, not the bar's: 640 - 610 = 30, and 400 - 159 - 220 =
  // 21. At 830 by 500 that leaves 800, and 500 - 159 - 21 = 320.
  core->MeasureMargins(640, 400, bar, Size{610, 220});  // 30 beside, 21 below
  const ResizedControls r = core->OnSize(830, 500, bar);
  EXPECT_EQ(r.progress, (Size{800, 9}));
  EXPECT_EQ(r.list, (Size{800, 320}));
}

// The arguments are the states of the second and third buttons. The first is not passed, so "first
// checked" and "none checked" both give 0.
TEST(RadioIndexTest, SecondWinsOverThirdAndNoneIsZero) {
  EXPECT_EQ(RadioIndex(false, false), 0);
  EXPECT_EQ(RadioIndex(true, false), 1);
  EXPECT_EQ(RadioIndex(false, true), 2);
  EXPECT_EQ(RadioIndex(true, true), 1);
}

}  // namespace
}  // namespace rimbalo
