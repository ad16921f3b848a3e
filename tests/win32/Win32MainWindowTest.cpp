/*
 * Drives the real main window through Windows messages and checks its controls, its table and what
 * it stores. The fixture replaces the surroundings: settings live in memory, message boxes are
 * recorded and answered, the shell is a fake with its own desktop folder, and the clock is fixed.
 * A test first prepares files and stored values, then calls Open, then clicks, drops or sends
 * commands. Work that would block the test's thread, such as an open palette, is watched from a
 * second thread, while a run on its own job thread is followed by pumping messages.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/WideText.h"
#include "dialog/DialogTemplate.h"
#include "generate/PagePreview.h"
#include "generate/SheetFilling.h"
#include "generate/SpreadsheetModel.h"
#include "generate/native/NativeBackend.h"
#include "render/PageRenderer.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/settings/MemoryProfile.h"
#include "tests/support/DataFiles.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/WaitingBackend.h"
#include "tests/support/WindowMessages.h"
#include "win32/CommandLine.h"
#include "win32/PalettePopup.h"
#include "win32/Win32MainWindow.h"
#include "xlsx/Workbook.h"

namespace rimbalo::win32 {
namespace {

namespace fs = std::filesystem;
using namespace main_dialog;
using namespace list_menu;

// Where saves wait until the test lets them through, one by one.
class SaveGate {
 public:
  // The count starts at 0, so the first save already blocks. It can rise to 1000, and a release
  // that would pass this limit adds nothing.
  SaveGate() : handle(CreateSemaphoreW(nullptr, 0, 1000, nullptr)) {}
  ~SaveGate() { CloseHandle(handle); }
  // Lets `saves` more saves through.
  void Let(int saves) { ReleaseSemaphore(handle, saves, nullptr); }
  const HANDLE handle;
};

// The files in `folder`.
int FilesIn(const fs::path& folder) {
  int count = 0;
  // The tests poll this before the run has made its folder. With an error code a missing folder
  // counts as 0 instead of throwing.
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    ++count;
  return count;
}

// String `id` with its "%d" replaced by `number`.
std::string WithNumber(int id, int number) {
  std::string text(*LookupString(id));
  // The string must contain "%d": without it find gives npos and replace throws.
  text.replace(text.find("%d"), 2, std::to_string(number));
  return text;
}

// An HDROP holding `paths` in order, as the shell builds one for a drop.
HDROP MakeDrop(const std::vector<fs::path>& paths) {
  // The list has a null after each path and one more at its end: a single path "a" is stored as
  // 'a', null, null.
  std::wstring list;
  for (const fs::path& p : paths) list += p.wstring() + L'\0';
  list += L'\0';
  const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  // GHND gives movable memory filled with zeros, so the drop point and the fields not set below
  // are 0.
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The offset from the start of the block to the path list, which follows the header directly.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  // The block now belongs to whoever handles the drop; by the shell's convention the receiver
  // releases it with DragFinish.
  return static_cast<HDROP>(memory);
}

// SetUp does not open the window, because stored values, command line files, the backend and the
// files on disk take effect only if they are in place before Open.
class Win32MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes running side by side apart, the counter the cases within
    // one process.
    root_ = fs::path(temp) / ("rimbalo-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(counter_++));
    fs::remove_all(root_);
    exeDir_ = root_ / "exe";
    desktop_ = root_ / "desktop";
    fs::create_directories(exeDir_);
    fs::create_directories(desktop_);
    shell_ = std::make_unique<test::FakeShell>(desktop_);
  }
  void TearDown() override {
    // The window goes first: Windows does not delete files that are still open, and the window
    // works with the other members.
    dialog_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A data file of companies "Company 0"… with code 100+i; written as UTF-8.
  fs::path WriteData(const fs::path& file, int rows) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(file, std::ios::binary) << test::NumberedDataFileText(test::NumberedNames(rows));
    return file;
  }

  // Creates and shows the window with the fixture's services. The ASSERT leaves only this
  // function, so a test runs on with a null hwnd_ if creation fails.
  void Open() {
    Win32MainWindowServices services(profile_);
    services.messages = &messages_;
    services.shell = shell_.get();
    services.executableDir = exeDir_;
    services.chooseBackend = chooseBackend_;
    services.commandLineFiles = commandLineFiles_;
    services.previewSection = &previewSection_;
    // A fixed day, 5 March 2024 (years count from 1900, months from 0), so the default date text
    // is the same on any day.
    services.now = [] {
      std::tm t{};
      t.tm_year = 124;
      t.tm_mon = 2;
      t.tm_mday = 5;
      return t;
    };
    dialog_ = std::make_unique<Win32MainWindow>(std::move(services));
    hwnd_ = dialog_->Create(GetModuleHandleW(nullptr));
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    test::PumpMessages();
  }

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  bool Checked(int id) const { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }
  std::wstring Text(int id) const {
    wchar_t buffer[1024] = {};
    GetDlgItemTextW(hwnd_, id, buffer, 1024);
    return buffer;
  }
  void Click(int id) {
    // The click is handled before SendMessageW returns; the pump then delivers whatever it posted.
    SendMessageW(Item(id), BM_CLICK, 0, 0);
    test::PumpMessages();
  }
  void Command(int id) {
    // A zero high word and no control handle are the form in which a menu command arrives.
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    test::PumpMessages();
  }
  void Select(std::initializer_list<int> rows) {
    // Index -1 means all rows. Clearing them first makes `rows` the whole selection; the focus
    // stays where it was.
    ListView_SetItemState(Item(kList), -1, 0, LVIS_SELECTED);
    for (int r : rows) ListView_SetItemState(Item(kList), r, LVIS_SELECTED, LVIS_SELECTED);
  }
  // Space on the focused row, as the keyboard ticks a check box.
  void PressSpaceOn(int row) {
    // The key acts on the row with the focus, so the focus has to move to `row` before the key is
    // sent.
    ListView_SetItemState(Item(kList), row, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    SetFocus(Item(kList));
    SendMessageW(Item(kList), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(Item(kList), WM_KEYUP, VK_SPACE, 0);
    test::PumpMessages();
  }
  // Reads the table's flags, not the boxes the list draws, so a tick counts only once the window
  // has taken it over.
  std::vector<int> CheckedRows() const {
    std::vector<int> rows;
    for (int r = 0; r < dialog_->Table().RowCount(); ++r) {
      if (dialog_->Table().IsChecked(r)) rows.push_back(r);
    }
    return rows;
  }
  RECT ClientRectOf(int id) const {
    RECT r{};
    GetWindowRect(Item(id), &r);
    // Maps two points at once, the top left and bottom right corners, from the screen to the
    // window's client area.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  static std::string Message(int id) { return std::string(*LookupString(id)); }

  static inline int counter_ = 0;
  fs::path root_, exeDir_, desktop_;
  MemoryProfile profile_;
  MemoryProfile previewSection_;
  // Says No unless a test changes it, so a run that reaches its question is declined.
  test::RecordingMessages messages_{MessageAnswer::No};
  std::unique_ptr<test::FakeShell> shell_;
  std::function<std::unique_ptr<SpreadsheetBackend>()> chooseBackend_ = [] {
    return std::make_unique<NativeBackend>();
  };
  std::vector<fs::path> commandLineFiles_;
  // Declared after everything it is given by pointer or reference, so it would be destroyed before
  // them even without TearDown.
  std::unique_ptr<Win32MainWindow> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(Win32MainWindowTest, WindowsPlacesEveryControlFromTheDialogUnits) {
  Open();
  wchar_t title[128] = {};
  GetWindowTextW(hwnd_, title, 128);
  EXPECT_STREQ(title, L"Rimbalo(売上高・経常利益グラフ作成ソフト)");
  for (const ControlTemplate& c : MainDialogTemplate().controls) {
    if (c.id == kStaticId) continue;
    SCOPED_TRACE(c.id);
    // Windows converts the place and the size each on its own.
    RECT place{c.x, c.y, c.width, c.height};
    // The rectangle carries a width and a height where the right and bottom edges belong. After
    // the call place.right is therefore the width in pixels and place.bottom the height.
    MapDialogRect(hwnd_, &place);
    const RECT actual = ClientRectOf(c.id);
    EXPECT_EQ(actual.left, place.left);
    EXPECT_EQ(actual.right - actual.left, place.right);
    // The bar grows to a line of the window's font, and the list starts that much lower
    // and still ends where it did.
    if (c.id == kProgress) {
      EXPECT_EQ(actual.top, place.top);
      EXPECT_GT(actual.bottom - actual.top, place.bottom);
    } else if (c.id == kList) {
      const ControlTemplate& b = *MainDialogTemplate().Find(kProgress);
      RECT bar{b.x, b.y, b.width, b.height};
      MapDialogRect(hwnd_, &bar);
      // The gap between bar and list is that of the template. With a bar at 30, 6 high, and a list
      // at 40, the gap is 4; a bar grown to 10 then puts the list at 44.
      EXPECT_EQ(actual.top - ClientRectOf(kProgress).bottom, place.top - bar.top - bar.bottom);
      // The lower edge does not move, so the list gives up exactly the height that the bar gained.
      EXPECT_EQ(actual.bottom, place.top + place.bottom);
    } else {
      EXPECT_EQ(actual.top, place.top);
      // A drop-down list is as tall as its edit part; its template height is the list's.
      if (c.kind != ControlKind::ComboBox) {
        EXPECT_EQ(actual.bottom - actual.top, place.bottom);
      }
    }
  }
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(Item(kList))), 74);
  EXPECT_EQ(ListView_GetColumnWidth(Item(kList), 0), 60);
  EXPECT_EQ(SendDlgItemMessageW(hwnd_, kFirstMonth, CB_GETCOUNT, 0, 0), 12);
  const DWORD ex = ListView_GetExtendedListViewStyle(Item(kList));
  EXPECT_TRUE(ex & LVS_EX_CHECKBOXES);
  EXPECT_TRUE(ex & LVS_EX_GRIDLINES);
  EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
}

TEST_F(Win32MainWindowTest, FirstStartShowsTheDefaultsAndLoadsTheSample) {
  // Has to exist before Open, which is when the sample is loaded.
  WriteData(exeDir_ / "sample.csv", 3);
  Open();
  EXPECT_TRUE(Checked(kNameRight));
  // The box counts from 0, so index 3 is April.
  EXPECT_EQ(SendDlgItemMessageW(hwnd_, kFirstMonth, CB_GETCURSEL, 0, 0), 3);
  EXPECT_TRUE(Checked(kOutputBoth));
  EXPECT_TRUE(Checked(kAllByKind));
  EXPECT_TRUE(Checked(kTabCodeAndName));
  EXPECT_EQ(dialog_->ShownColour(kSalesColour).Bgr(), 255u);
  EXPECT_EQ(dialog_->ShownColour(kProfitColour).Bgr(), 0xFF0000u);
  EXPECT_EQ(Text(kNowText), L"2024年03月現在");
  EXPECT_EQ(Text(kPathBox), (exeDir_ / "sample.csv").wstring());
  EXPECT_EQ(ListView_GetItemCount(Item(kList)), 3);
  EXPECT_TRUE(messages_.shown.empty());
}

// What the palette of a colour button showed while it was open: each swatch's colour and
// place, the further colours button's place and text, and where the focus was.
struct SeenPalette {
  std::vector<uint32_t> colours;
  // In screen coordinates, as is `other`: the tests compare these places only with one another.
  std::vector<RECT> swatches;
  RECT other{};
  std::wstring otherText;
  int focused = -1;  // the swatch with the focus, or -1
  // Set once everything else has been read. While it is false the other fields say nothing about a
  // palette.
  bool seen = false;
};

// Clicks colour button `id` while another thread waits for its palette, reads it, then
// sends it `keys` one by one (pressed on the window that has the focus).
SeenPalette OpenPalette(HWND button, const std::vector<WPARAM>& keys) {
  // The calling thread stays inside the click until the palette closes, so the reading is left to
  // the watcher. `keys` must therefore contain one that closes the palette, here Esc or Enter;
  // otherwise the click never returns.
  SeenPalette seen;
  // Taken before the watcher starts, since inside it the same call would name the watcher.
  const DWORD thread = GetCurrentThreadId();
  std::thread watcher([&] {
    HWND popup = nullptr;
    // Tries for about 5 seconds, 200 times 25 ms, and then gives up with `seen` still false.
    for (int i = 0; i < 200 && !popup; ++i) {
      Sleep(25);
      EnumThreadWindows(
          thread,
          [](HWND hwnd, LPARAM found) {
            // The callback cannot capture anything, so the place for the result travels in its
            // LPARAM. Returning FALSE ends the search at the first match.
            wchar_t name[32] = {};
            GetClassNameW(hwnd, name, 32);
            if (std::wstring(name) != PalettePopup::kClassName || !IsWindowVisible(hwnd))
              return TRUE;
            *reinterpret_cast<HWND*>(found) = hwnd;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&popup));
    }
    if (!popup) return;
    // Until it is laid out whole and the arrows' start is shown.
    const auto ready = [&] {
      // Walks the swatches until one is pushed, the mark of the current one. Running out of
      // swatches first means that the palette is not finished yet.
      for (int i = 0;; ++i) {
        HWND swatch = GetDlgItem(popup, PalettePopup::kFirstSwatchId + i);
        if (!swatch) return false;
        if (SendMessageW(swatch, BM_GETSTATE, 0, 0) & BST_PUSHED)
          return GetDlgItem(popup, PalettePopup::kOtherId) != nullptr;
      }
    };
    // After about 5 seconds the reading goes on regardless; a palette that marks no swatch is then
    // seen as focused == -1.
    for (int i = 0; i < 200 && !ready(); ++i) Sleep(25);
    Sleep(50);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    // GetFocus knows only the calling thread's focus, so the focus of the window's thread is asked
    // for this way.
    GetGUIThreadInfo(thread, &gui);
    // The swatches' ids follow one another, so the first id without a window ends the grid. Each
    // swatch carries its colour in its user data.
    for (int i = 0;; ++i) {
      HWND swatch = GetDlgItem(popup, PalettePopup::kFirstSwatchId + i);
      if (!swatch) break;
      seen.colours.push_back(static_cast<uint32_t>(GetWindowLongPtrW(swatch, GWLP_USERDATA)));
      RECT r{};
      GetWindowRect(swatch, &r);
      seen.swatches.push_back(r);
      if (SendMessageW(swatch, BM_GETSTATE, 0, 0) & BST_PUSHED) seen.focused = i;
    }
    HWND other = GetDlgItem(popup, PalettePopup::kOtherId);
    GetWindowRect(other, &seen.other);
    wchar_t text[64] = {};
    GetWindowTextW(other, text, 64);
    seen.otherText = text;
    seen.seen = true;
    for (WPARAM key : keys) {
      // Asked anew before each key, because the key before may have moved the focus.
      GetGUIThreadInfo(thread, &gui);
      // Posted, not sent, so that the key passes through the message loop running on the window's
      // thread like a real one. The pause lets it take effect before the next.
      PostMessageW(gui.hwndFocus ? gui.hwndFocus : popup, WM_KEYDOWN, key, 0);
      Sleep(50);
    }
  });
  SendMessageW(button, BM_CLICK, 0, 0);
  // The watcher writes into `seen`, so it must have ended before `seen` is returned.
  watcher.join();
  test::PumpMessages();
  return seen;
}

TEST_F(Win32MainWindowTest, PalettesShowTheDialogDataColoursAndMarkTheCurrentOne) {
  Open();
  const std::span<const uint32_t> colours = ColourPalette();
  for (int id : {kSalesColour, kProfitColour}) {
    SCOPED_TRACE(id);
    const uint32_t current = dialog_->ShownColour(id).Bgr();
    const SeenPalette palette = OpenPalette(Item(id), {VK_ESCAPE});
    ASSERT_TRUE(palette.seen) << "no palette opened";
    ASSERT_EQ(palette.colours, std::vector<uint32_t>(colours.begin(), colours.end()));
    // Row by row, five to a row, as the dialog data lists them.
    for (size_t i = 0; i < colours.size(); ++i) {
      const RECT& r = palette.swatches[i];
      // i / 5 * 5 is the first swatch of the row and i % 5 the top one of the column. Swatch 7
      // must share its top with swatch 5 and its left with swatch 2.
      const RECT& rowStart = palette.swatches[i / 5 * 5];
      const RECT& columnTop = palette.swatches[i % 5];
      EXPECT_EQ(r.top, rowStart.top) << i;
      EXPECT_EQ(r.left, columnTop.left) << i;
      if (i % 5) {
        EXPECT_GT(r.left, palette.swatches[i - 1].left) << i;
      }
      if (i >= 5) {
        EXPECT_GT(r.top, palette.swatches[i - 5].top) << i;
      }
    }
    // The arrows start from the current colour.
    ASSERT_GE(palette.focused, 0);
    EXPECT_EQ(colours[palette.focused], current);
    // The further colours button stands under the grid across its whole width.
    EXPECT_EQ(palette.otherText, L"その他の色...");
    EXPECT_GT(palette.other.top, palette.swatches.back().bottom);
    EXPECT_EQ(palette.other.left, palette.swatches[0].left);
    EXPECT_EQ(palette.other.right, palette.swatches[4].right);
    EXPECT_EQ(dialog_->ShownColour(id).Bgr(), current);  // Esc leaves the colour
  }
}

TEST_F(Win32MainWindowTest, PaletteArrowsAndEnterChooseAColour) {
  Open();
  const std::span<const uint32_t> colours = ColourPalette();
  const uint32_t current = dialog_->ShownColour(kSalesColour).Bgr();
  const auto at = std::find(colours.begin(), colours.end(), current) - colours.begin();
  // Leaves room below for the moves that follow. It also stops the test where the current colour
  // is not among 15 or more palette colours, as `at` is then their number.
  ASSERT_LT(at, 15);
  // Down a row and one to the right of the current colour.
  ASSERT_TRUE(OpenPalette(Item(kSalesColour), {VK_DOWN, VK_RIGHT, VK_RETURN}).seen);
  // Down adds a row of five and Right adds one: from index 2 to 7, then to 8.
  EXPECT_EQ(dialog_->ShownColour(kSalesColour).Bgr(), colours[at + 6]);
  // Left from the first colour stays on it; Enter takes it.
  ASSERT_TRUE(OpenPalette(Item(kProfitColour), {VK_UP, VK_UP, VK_UP, VK_UP, VK_LEFT, VK_LEFT,
                                                VK_LEFT, VK_LEFT, VK_LEFT, VK_RETURN})
                  .seen);
  // A row of five is crossed in at most four steps, so at least one of the five Lefts is pressed
  // on the first swatch and has to leave it there.
  EXPECT_EQ(dialog_->ShownColour(kProfitColour).Bgr(), colours[0]);
}

TEST_F(Win32MainWindowTest, RestoresStoredOptionsBroughtIntoRangeAndChecksByPosition) {
  const fs::path data = WriteData(root_ / "data.csv", 5);
  // NamePos, FirstMon and TabName lie outside their ranges, Max names more rows than the file has,
  // and OnOff covers only three of the five.
  profile_.values = {{"NamePos", 7},
                     {"FirstMon", 0},
                     {"FileType", 1},
                     {"Houhou", 0},
                     {"TabName", -3},
                     {"TabCol1", 0x00FF00},
                     {"Path", data.string()},
                     {"Max", 8},
                     {"NowText", std::string()},
                     {"OnOff", std::vector<uint8_t>{1, 0, 1}}};
  Open();
  EXPECT_TRUE(Checked(kNameRight));
  EXPECT_FALSE(Checked(kNameLeft));
  EXPECT_EQ(SendDlgItemMessageW(hwnd_, kFirstMonth, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(Checked(kOutputPdf));
  EXPECT_TRUE(Checked(kPerCompany));
  // A first start shows code and name, so -3 was moved into the range and not replaced by the
  // default.
  EXPECT_TRUE(Checked(kTabCode));
  EXPECT_EQ(dialog_->ShownColour(kSalesColour).Bgr(), 0x00FF00u);
  // A stored empty text is a value of its own: the default date does not take its place.
  EXPECT_EQ(Text(kNowText), L"");
  // The stored flags 1, 0, 1 go to rows 0 to 2 by position; rows 3 and 4 have none and stay
  // unticked.
  EXPECT_EQ(CheckedRows(), (std::vector<int>{0, 2}));
  // The check box the list shows is the table's flag.
  EXPECT_EQ(ListView_GetCheckState(Item(kList), 2), TRUE);
  EXPECT_EQ(ListView_GetCheckState(Item(kList), 1), FALSE);
}

// The three refusals come in a fixed order: no rows, no ticked row, no template. Each step below
// clears one obstacle and expects the next message.
TEST_F(Win32MainWindowTest, RunButtonRefusesWithoutRowsChecksOrTemplate) {
  Open();
  Click(kRun);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, Message(msg::kNoRows));

  const fs::path data = WriteData(root_ / "data.csv", 3);
  // Takes the place of the file dialog, which would otherwise wait for a user.
  dialog_->chooseFile = [&] { return Utf8FromWide(data.wstring()); };
  Click(kBrowse);
  Click(kRun);
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[1].text, Message(msg::kNoneChecked));
  EXPECT_TRUE(profile_.writeOrder.empty());  // nothing stored before the two checks pass

  PressSpaceOn(1);
  Click(kRun);
  ASSERT_EQ(messages_.shown.size(), 3u);
  // Org.xlsx was not copied for this test, so the message also lists the path where it was looked
  // for.
  EXPECT_EQ(messages_.shown[2].text, Message(msg::kNoTemplate) + "\n\n" +
                                         Message(msg::kPlacesLookedAt) + "\n" +
                                         Utf8FromWide((exeDir_ / "Org.xlsx").wstring()));
  EXPECT_TRUE(IsWindowEnabled(Item(kRun)));
  EXPECT_FALSE(dialog_->Ended());
}

TEST_F(Win32MainWindowTest, RunStoresEverythingInItsOrderEvenWhenDeclined) {
  // With the template present the run gets past its checks and as far as the question, which is
  // then declined.
  fs::copy_file(RIMBALO_TEMPLATE_FILE, exeDir_ / "Org.xlsx");
  const fs::path data = WriteData(root_ / "data.csv", 4);
  Open();
  dialog_->chooseFile = [&] { return Utf8FromWide(data.wstring()); };
  Click(kBrowse);
  PressSpaceOn(2);
  Click(kNameCentre);
  // CB_SETCURSEL does not notify the window, so the month can be stored correctly only if the run
  // reads the box itself.
  SendDlgItemMessageW(hwnd_, kFirstMonth, CB_SETCURSEL, 6, 0);
  SetDlgItemTextW(hwnd_, kNowText, L"令和6年3月現在");
  messages_.answer = MessageAnswer::No;
  Click(kRun);

  EXPECT_EQ(profile_.writeOrder,
            (std::vector<std::string>{"OnOff", "Max", "Path", "NamePos", "FirstMon", "NowText",
                                      "FileType", "Houhou", "TabName", "TabCol1", "TabCol2"}));
  EXPECT_EQ(std::get<std::vector<uint8_t>>(profile_.values["OnOff"]),
            (std::vector<uint8_t>{0, 0, 1, 0}));
  EXPECT_EQ(std::get<int>(profile_.values["Max"]), 4);
  EXPECT_EQ(std::get<std::string>(profile_.values["Path"]), Utf8FromWide(data.wstring()));
  EXPECT_EQ(std::get<int>(profile_.values["NamePos"]), 1);
  // Index 6 in the box is month 7: the stored month counts from 1.
  EXPECT_EQ(std::get<int>(profile_.values["FirstMon"]), 7);
  EXPECT_EQ(std::get<std::string>(profile_.values["NowText"]), "令和6年3月現在");
  EXPECT_FALSE(dialog_->Ended());
}

TEST_F(Win32MainWindowTest, CheckCommandsFromButtonsMenuAndKeyboard) {
  const fs::path data = WriteData(root_ / "data.csv", 8);
  Open();
  // With no rows every command does nothing.
  Command(kCheckAll);
  EXPECT_TRUE(CheckedRows().empty());

  dialog_->chooseFile = [&] { return Utf8FromWide(data.wstring()); };
  Click(kBrowse);
  // Rows are loaded but none is selected, so the command has nothing to tick.
  Command(kCheckSelected);
  EXPECT_TRUE(CheckedRows().empty());
  Select({2, 5});
  Command(kCheckSelected);
  EXPECT_EQ(CheckedRows(), (std::vector<int>{2, 5}));
  Command(kInvertChecks);
  EXPECT_EQ(CheckedRows(), (std::vector<int>{0, 1, 3, 4, 6, 7}));
  Command(kInvertChecks);
  EXPECT_EQ(CheckedRows(), (std::vector<int>{2, 5}));
  // Row 6 is not ticked and must stay so; of the ticked rows 2 and 5 only the selected 5 is
  // cleared.
  Select({5, 6});
  Command(kUncheckSelected);
  EXPECT_EQ(CheckedRows(), (std::vector<int>{2}));
  Click(kCheckAllButton);
  EXPECT_EQ(CheckedRows().size(), 8u);
  Click(kUncheckAllButton);
  EXPECT_TRUE(CheckedRows().empty());
  PressSpaceOn(3);
  EXPECT_EQ(CheckedRows(), (std::vector<int>{3}));
  PressSpaceOn(3);
  EXPECT_TRUE(CheckedRows().empty());
}

// Sends the list's click notification itself, with points taken from the list's own geometry, so
// the outcome does not depend on where the mouse is.
TEST_F(Win32MainWindowTest, AClickTicksARowOnlyOnItsBox) {
  const fs::path data = WriteData(root_ / "data.csv", 3);
  Open();
  dialog_->chooseFile = [&] { return Utf8FromWide(data.wstring()); };
  Click(kBrowse);
  HWND list = Item(kList);
  auto click = [&](POINT at) {
    // iItem stays 0 while the points lie in row 1, so the window has to find the row from the
    // point: trusting iItem would tick row 0.
    NMITEMACTIVATE note{};
    note.hdr = {list, static_cast<UINT_PTR>(kList), static_cast<UINT>(NM_CLICK)};
    note.ptAction = at;
    SendMessageW(hwnd_, WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&note));
    test::PumpMessages();
  };
  auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  // The code text, the name and the figures of row 1 leave its box alone.
  RECT cell{};
  for (int column : {0, 1, 2, 40}) {
    SCOPED_TRACE(column);
    if (column == 0) {
      // For column 0 LVIR_BOUNDS of a subitem gives the whole row, so the label's rectangle is
      // used to stay within the code text.
      ListView_GetItemRect(list, 1, &cell, LVIR_LABEL);
    } else {
      ListView_GetSubItemRect(list, 1, column, LVIR_BOUNDS, &cell);
    }
    LVHITTESTINFO hit{};
    hit.pt = middle(cell);
    ASSERT_EQ(ListView_SubItemHitTest(list, &hit), 1);
    click(middle(cell));
    EXPECT_TRUE(CheckedRows().empty());
  }
  // The box itself: the first point of the row the list says is its state icon.
  RECT row{};
  ListView_GetItemRect(list, 1, &row, LVIR_BOUNDS);
  std::optional<POINT> box;
  for (int x = row.left; x < row.left + 40 && !box; ++x) {
    LVHITTESTINFO hit{};
    hit.pt = {x, (row.top + row.bottom) / 2};
    // The row index is checked too, because the value of this flag also stands for a point above
    // the list.
    if (ListView_HitTest(list, &hit) == 1 && hit.flags == LVHT_ONITEMSTATEICON) box = hit.pt;
  }
  ASSERT_TRUE(box);
  click(*box);
  EXPECT_EQ(CheckedRows(), (std::vector<int>{1}));
  click(*box);
  EXPECT_TRUE(CheckedRows().empty());
}

TEST_F(Win32MainWindowTest, PreviewOpensOnADoubleClickAndFollowsTheRowAndEachOption) {
  fs::copy_file(RIMBALO_TEMPLATE_FILE, exeDir_ / "Org.xlsx");
  const fs::path data = WriteData(root_ / "data.csv", 3);
  Open();
  dialog_->chooseFile = [&] { return Utf8FromWide(data.wstring()); };
  Click(kBrowse);
  HWND list = Item(kList);
  Win32PreviewWindow& preview = *dialog_->Preview();
  EXPECT_FALSE(preview.IsOpen());
  auto title = [&] {
    wchar_t text[256] = {};
    GetWindowTextW(preview.Handle(), text, 256);
    return Utf8FromWide(text);
  };
  auto label = [&](int row) { return CompanyLabel(dialog_->Table(), row); };
  // The pages shown against the renderer's own of `row` with the options shown.
  auto expectRenderersPages = [&](int row) {
    GenerationSettings settings;
    // Assigns only the options part of the settings, to its defaults; the three options the
    // preview follows are then read from the controls.
    static_cast<RunOptions&>(settings) = RunOptions{};
    settings.NamePos = Checked(kNameLeft)     ? NamePosition::Left
                       : Checked(kNameCentre) ? NamePosition::Centre
                                              : NamePosition::Right;
    settings.FirstMon = static_cast<int>(SendMessageW(Item(kFirstMonth), CB_GETCURSEL, 0, 0)) + 1;
    settings.NowText = Utf8FromWide(Text(kNowText));
    settings.TemplatePath = exeDir_ / "Org.xlsx";
    const auto fonts = render::SystemFontCatalogue();
    const PreviewPages expected = LayOutPreview(dialog_->Table(), row, settings, *fonts);
    // Both sizes are checked before the loop indexes the pages. A failure here leaves only this
    // lambda, and the test goes on.
    ASSERT_EQ(preview.Pages().size(), 2u);
    ASSERT_EQ(expected.pages.size(), 2u);
    for (size_t p = 0; p < 2; ++p)
      EXPECT_EQ(render::DrawPageImage(preview.Pages()[p], 30, *fonts).pixels,
                render::DrawPageImage(expected.pages[p], 30, *fonts).pixels)
          << "page " << p + 1;
  };
  // The x of the first run on the first page with exactly this text, or -1 where there is none, so
  // a result of 0 or more also says that the text is there.
  auto textX = [&](const std::string& text) {
    for (const auto& item : preview.Pages().front().items)
      if (const auto* run = std::get_if<render::TextRun>(&item); run && run->utf8 == text)
        return run->x;
    return -1.0;
  };

  // A double-click on the name of the second row.
  RECT cell{};
  ListView_GetSubItemRect(list, 1, 1, LVIR_BOUNDS, &cell);
  NMITEMACTIVATE note{};
  note.hdr = {list, static_cast<UINT_PTR>(kList), static_cast<UINT>(NM_DBLCLK)};
  note.iItem = 1;
  note.ptAction = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  SendMessageW(hwnd_, WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&note));
  test::PumpMessages();
  ASSERT_TRUE(preview.IsOpen());
  EXPECT_TRUE(CheckedRows().empty()) << "a double-click on the name ticks nothing";
  EXPECT_EQ(title(), "プレビュー - " + label(1));
  EXPECT_EQ(preview.Note(), "");
  expectRenderersPages(1);

  // The focus on another row.
  ListView_SetItemState(list, 2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  test::PumpMessages();
  EXPECT_EQ(title(), "プレビュー - " + label(2));
  expectRenderersPages(2);

  // Each of the three options.
  Click(kNameLeft);
  const double left = textX(label(2));
  Click(kNameRight);
  EXPECT_GT(textX(label(2)), left);
  expectRenderersPages(2);
  SendMessageW(Item(kFirstMonth), CB_SETCURSEL, 0, 0);
  // Setting the selection by message does not notify the window, so the notification that a user's
  // choice would cause is sent by hand.
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(kFirstMonth, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Item(kFirstMonth)));
  test::PumpMessages();
  // With January as the first month 1月 stands left of 12月. In the year from April that was shown
  // before, December comes first.
  EXPECT_LT(textX("1月"), textX("12月"));
  expectRenderersPages(2);
  SetDlgItemTextW(hwnd_, kNowText, L"2030年3月現在");
  test::PumpMessages();
  EXPECT_GE(textX("2030年3月現在"), 0);
  expectRenderersPages(2);

  // Zoom by the keyboard, Esc closes, and its size and zoom go to their own section.
  SendMessageW(preview.Handle(), WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_GT(preview.ScrollY(), 0) << "PageDown shows the second page";
  SendMessageW(preview.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  test::PumpMessages();
  EXPECT_FALSE(preview.IsOpen());
  // Closing the preview is what stores its size and zoom. They must land in the section passed as
  // previewSection, not among the main window's settings.
  EXPECT_TRUE(previewSection_.ReadInt("Width").has_value());
  EXPECT_EQ(previewSection_.ReadInt("Zoom"), 0);
  EXPECT_FALSE(profile_.ReadInt("Width").has_value());

  // The list menu's プレビュー(V) on the selected row.
  Select({0});
  Command(list_menu::kPreview);
  EXPECT_TRUE(preview.IsOpen());
  // Select moves the selection but not the focus, which was last put on row 2, so the command
  // follows the selected row.
  EXPECT_EQ(title(), "プレビュー - " + label(0));
  preview.Close();
}

TEST_F(Win32MainWindowTest, TheMenuKeyOpensTheListMenuBesideTheFocusedRow) {
  fs::copy_file(RIMBALO_TEMPLATE_FILE, exeDir_ / "Org.xlsx");
  const fs::path data = WriteData(root_ / "data.csv", 6);
  Open();
  dialog_->chooseFile = [&] { return Utf8FromWide(data.wstring()); };
  Click(kBrowse);
  HWND list = Item(kList);
  std::vector<POINT> shownAt;
  // Stands in for the popup menu, which would wait for a choice: it notes where the menu would
  // open and picks the preview.
  dialog_->chooseMenuCommand = [&](POINT at) {
    shownAt.push_back(at);
    return list_menu::kPreview;
  };
  ListView_SetItemState(list, 4, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  // As the list sends it for the menu key or Shift+F10: no point.
  SendMessageW(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), -1);
  test::PumpMessages();
  ASSERT_EQ(shownAt.size(), 1u);
  RECT row{};
  ListView_GetItemRect(list, 4, &row, LVIR_LABEL);
  // The menu is expected at the lower left corner of the label, in screen coordinates, while the
  // list gives its rectangles in its own client area.
  POINT below{row.left, row.bottom};
  ClientToScreen(list, &below);
  EXPECT_EQ(shownAt[0].x, below.x);
  EXPECT_EQ(shownAt[0].y, below.y);
  ASSERT_TRUE(dialog_->Preview()->IsOpen());
  wchar_t title[256] = {};
  GetWindowTextW(dialog_->Preview()->Handle(), title, 256);
  EXPECT_EQ(Utf8FromWide(title), "プレビュー - " + CompanyLabel(dialog_->Table(), 4));
  dialog_->Preview()->Close();
}

TEST(CommandLine, ArgumentsSplitAsWindowsSplitsThemAndNameWholeFiles) {
  // The first argument, the program itself, is left out, and quotes keep a path with spaces in one
  // piece.
  const std::vector<std::string> args = CommandLineArguments(
      L"\"C:\\Program Files\\Rimbalo\\Rimbalo.exe\" \"C:\\data\\月次 #1.csv\" rel\\b.tsv "
      L"..\\c.txt");
  EXPECT_EQ(args, (std::vector<std::string>{"C:\\data\\月次 #1.csv", "rel\\b.tsv", "..\\c.txt"}));
  // Relative names are resolved against the given folder: from D:\work\here, ..\c.txt becomes
  // D:\work\c.txt, while a full path stays as it is.
  EXPECT_EQ(CommandLineFiles(args, L"D:\\work\\here"),
            (std::vector<fs::path>{L"C:\\data\\月次 #1.csv", L"D:\\work\\here\\rel\\b.tsv",
                                   L"D:\\work\\c.txt"}));
  EXPECT_TRUE(CommandLineArguments(L"Rimbalo.exe").empty());
}

TEST_F(Win32MainWindowTest, AFileGivenOnTheCommandLineLoadsOverTheStoredOneAndTheSample) {
  // The three files have 2, 3 and 5 rows, so the row count alone tells which one was loaded.
  WriteData(exeDir_ / "sample.csv", 2);
  const fs::path stored = WriteData(root_ / "stored.csv", 3);
  const fs::path given = WriteData(root_ / L"月次.csv", 5);
  profile_.values = {{"Path", Utf8FromWide(stored.wstring())}};
  commandLineFiles_ = {root_, given};  // a folder first is passed over, as in a drop
  Open();
  EXPECT_EQ(Text(kPathBox), given.wstring());
  EXPECT_EQ(ListView_GetItemCount(Item(kList)), 5);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(Win32MainWindowTest, DropLoadsTheFirstEntryThatIsAFile) {
  const fs::path first = WriteData(root_ / "first.csv", 2);
  // A name outside code page 932 goes through untouched.
  const fs::path second = WriteData(root_ / L"두번째 😀.csv", 5);
  fs::create_directories(root_ / "folder");
  Open();

  // A drop with nothing but a folder loads nothing and leaves the path box empty.
  SendMessageW(hwnd_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({root_ / "folder"})), 0);
  EXPECT_EQ(ListView_GetItemCount(Item(kList)), 0);
  EXPECT_EQ(Text(kPathBox), L"");

  SendMessageW(hwnd_, WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({root_ / "folder", second, first})), 0);
  EXPECT_EQ(ListView_GetItemCount(Item(kList)), 5);
  EXPECT_EQ(Text(kPathBox), second.wstring());

  // The new rows replace the old: the count goes from 5 to 2, not to 7.
  SendMessageW(hwnd_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({first, second})), 0);
  EXPECT_EQ(ListView_GetItemCount(Item(kList)), 2);
  EXPECT_TRUE(messages_.shown.empty());

  // A file that cannot be read: the reader's message, the rows stay.
  SendMessageW(hwnd_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({root_ / "gone.csv"})), 0);
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(ListView_GetItemCount(Item(kList)), 2);
}

TEST_F(Win32MainWindowTest, ResizingMovesOnlyTheListAndTheProgressBar) {
  Open();
  RECT window{};
  GetWindowRect(hwnd_, &window);
  const RECT list = ClientRectOf(kList);
  const RECT bar = ClientRectOf(kProgress);
  const RECT browse = ClientRectOf(kBrowse);
  RECT openedClient{};
  GetClientRect(hwnd_, &openedClient);

  MINMAXINFO info{};
  SendMessageW(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The size the window opens with is also the smallest it allows.
  EXPECT_EQ(info.ptMinTrackSize.x, window.right - window.left);
  EXPECT_EQ(info.ptMinTrackSize.y, window.bottom - window.top);

  // Asked for less than it opened with, as a window manager knowing no minimum does, it keeps
  // that size in each direction.
  SetWindowPos(hwnd_, nullptr, 0, 0, 528, window.bottom - window.top + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  test::PumpMessages();
  RECT held{};
  GetWindowRect(hwnd_, &held);
  EXPECT_EQ(held.right - held.left, window.right - window.left);
  EXPECT_EQ(held.bottom - held.top, window.bottom - window.top + 60);

  SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left + 100,
               window.bottom - window.top + 60, SWP_NOMOVE | SWP_NOZORDER);
  test::PumpMessages();
  RECT client{};
  GetClientRect(hwnd_, &client);
  const RECT newList = ClientRectOf(kList);
  const RECT newBar = ClientRectOf(kProgress);
  // The margins right of and below the list stay as the window opened with them.
  EXPECT_EQ(newBar.right - newBar.left, newList.right - newList.left);
  EXPECT_EQ(client.right - newList.right, openedClient.right - list.right);
  EXPECT_EQ(client.bottom - newList.bottom, openedClient.bottom - list.bottom);
  // Without a margin to begin with, the comparisons above would say little about keeping it.
  ASSERT_GT(openedClient.right - list.right, 0);
  EXPECT_EQ(newBar.bottom - newBar.top, bar.bottom - bar.top);
  EXPECT_EQ(newList.left, list.left);
  EXPECT_EQ(newList.top, list.top);
  const RECT newBrowse = ClientRectOf(kBrowse);
  EXPECT_EQ(newBrowse.left, browse.left);
  EXPECT_EQ(newBrowse.top, browse.top);
}

TEST_F(Win32MainWindowTest, WholeRunWritesEachCompanysWorkbookIntoANewDesktopFolder) {
  fs::copy_file(RIMBALO_TEMPLATE_FILE, exeDir_ / "Org.xlsx");
  const fs::path data = WriteData(root_ / "data.csv", 3);
  // Both zeros matter: FileType 0 asks for workbooks and Houhou 0 for one file per company, the
  // files looked for below.
  profile_.values = {{"FileType", 0}, {"Houhou", 0}, {"Path", data.string()}};
  Open();
  Select({0, 2});
  Command(kCheckSelected);
  messages_.answer = MessageAnswer::Yes;  // start, then open the folder
  Click(kRun);
  // Only pumping lets the job's progress, questions and end reach the window, so a plain wait here
  // would never see the run finish.
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog_->Running(); }));  // the job has its own thread

  const fs::path folder = desktop_ / L"新規フォルダ";
  ASSERT_TRUE(fs::is_directory(folder));
  // A file is named by code and company. Codes start at 100, so the ticked rows 0 and 2 give 100
  // and 102, and the unticked row 1 must give none.
  for (const char* name : {"100_Company 0.xlsx", "102_Company 2.xlsx"}) {
    SCOPED_TRACE(name);
    const xlsx::Workbook book = xlsx::Workbook::Open(folder / name);
    EXPECT_EQ(book.SheetCount(), 2);
  }
  EXPECT_FALSE(fs::exists(folder / "101_Company 1.xlsx"));
  ASSERT_EQ(shell_->opened.size(), 1u);
  EXPECT_TRUE(dialog_->Ended());
}

TEST_F(Win32MainWindowTest, StopDuringARunKeepsWhatWasMadeAndGivesTheWindowBack) {
  fs::copy_file(RIMBALO_TEMPLATE_FILE, exeDir_ / "Org.xlsx");
  const fs::path data = WriteData(root_ / "data.csv", 8);
  profile_.values = {{"FileType", 0}, {"Houhou", 0}, {"Path", data.string()}};
  // Closed at first, so the run stops in its first save and each step below decides how far it may
  // go.
  SaveGate gate;
  chooseBackend_ = [&gate] {
    // Each save waits at the gate: the run can be caught in the middle.
    return std::make_unique<test::WaitingBackend>(
        [handle = gate.handle] { WaitForSingleObject(handle, INFINITE); });
  };
  Open();
  Click(kCheckAllButton);
  messages_.answer = MessageAnswer::Yes;
  // The run disables this button, so the focus has to move to one that still works; the check
  // below expects the stop button.
  SetFocus(Item(kRun));
  Click(kRun);  // returns with the job held in its first save

  ASSERT_TRUE(dialog_->Running());
  EXPECT_EQ(Text(kClose), L"中止");
  EXPECT_TRUE(IsWindowEnabled(Item(kClose)));
  // The keyboard can still stop the run. Tests beside this one show windows on the same
  // desktop: brought to the front, the dialog gives the focus back to the control it kept.
  SetForegroundWindow(hwnd_);
  test::PumpMessages();
  EXPECT_EQ(GetFocus(), Item(kClose));
  for (int id : {kRun, kList, kBrowse, kNameLeft, kCheckAllButton, kSalesColour, kAbout, kHelp,
                 kFirstMonth, kNowText})
    EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  // A drop meanwhile leaves the table the job reads alone.
  SendMessageW(hwnd_, WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({WriteData(root_ / "other.csv", 2)})), 0);
  EXPECT_EQ(dialog_->Table().RowCount(), 8);

  const fs::path folder = desktop_ / L"新規フォルダ";
  // Lets exactly one save through: one file appears and the job blocks again in the second.
  gate.Let(1);
  ASSERT_TRUE(test::PumpUntil([&] { return FilesIn(folder) == 1; }));
  // The bar tells the count, carried over from the job's thread.
  wchar_t barText[64] = {};
  ASSERT_TRUE(test::PumpUntil([&] {
    GetWindowTextW(Item(kProgress), barText, 64);
    return std::wstring(barText).find(L"/8社") != std::wstring::npos;
  }));
  // The job is held in its second save; the window answers another thread meanwhile.
  auto answered = std::async(std::launch::async, [this] {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd_, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) !=
           0;
  });
  // Polled without blocking, because the other thread gets its reply only while this one handles
  // messages. Calling get first would hold up the very thread that has to answer.
  ASSERT_TRUE(test::PumpUntil(
      [&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(answered.get());

  // Sent while the second save is held, so the stop arrives in the middle of a company.
  Command(kClose);  // IDCANCEL: 中止
  EXPECT_EQ(Text(kClose), L"中止中...");
  EXPECT_FALSE(IsWindowEnabled(Item(kClose)));
  SendMessageW(hwnd_, WM_CLOSE, 0, 0);  // closing waits for the job
  EXPECT_FALSE(dialog_->Ended());
  // Far more than the saves that remain, so if the run ends early, the stop ended it and not the
  // gate.
  gate.Let(100);
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog_->Running(); }));

  // The company in hand was finished, the rest not made.
  const int files = FilesIn(folder);
  // One file from before the stop and the one whose save was held; the message below therefore
  // counts 2 made and 8 - 2 = 6 not made.
  EXPECT_EQ(files, 2);
  ASSERT_FALSE(messages_.shown.empty());
  EXPECT_EQ(messages_.shown.back().style, MessageStyle::Information);
  EXPECT_EQ(messages_.shown.back().text, Message(msg::kRunStopped) + "\n" +
                                             Message(msg::kStoppedFilesKept) + "\n" +
                                             WithNumber(msg::kFilesMadeCount, files) + "\n" +
                                             WithNumber(msg::kFilesNotMadeCount, 8 - files) + "\n" +
                                             Utf8FromWide(folder.wstring()));
  EXPECT_TRUE(shell_->opened.empty());
  EXPECT_EQ(Text(kClose), WideFromUtf8(MainDialogTemplate().Find(kClose)->text));
  EXPECT_EQ(GetWindowTextLengthW(Item(kProgress)), 0);
  for (int id : {kRun, kClose, kList, kBrowse, kNameLeft, kCheckAllButton, kAbout})
    EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
  EXPECT_FALSE(dialog_->Ended());
  // The button has its first meaning back: the same command that stopped the run now closes the
  // window.
  Command(kClose);
  EXPECT_TRUE(dialog_->Ended());
}

}  // namespace
}  // namespace rimbalo::win32
