// The windows the main window opens over itself, as Windows shows them: Help, About and
// the message boxes, each found by a watching thread while it runs modally, then closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "res/Ids.h"
#include "res/StringTable.h"
#include "win32/HelpAbout.h"
#include "win32/Services.h"

namespace rimbalo::win32 {
namespace {

// The id the system's message box gives its text label.
constexpr int kMessageBoxTextId = 0xFFFF;

// Runs `show` (a modal window on this thread) while another thread waits for a dialog of
// this thread to appear, hands it to `look` and closes it with `closing`.
void WhileShown(const std::function<void()>& show, const std::function<void(HWND)>& look,
                UINT closing = WM_CLOSE, WPARAM closingParam = 0) {
  const DWORD thread = GetCurrentThreadId();
  bool seen = false;
  std::thread watcher([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 200 && !dialog; ++i) {
      Sleep(50);
      EnumThreadWindows(
          thread,
          [](HWND hwnd, LPARAM found) {
            wchar_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
            *reinterpret_cast<HWND*>(found) = hwnd;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&dialog));
    }
    if (dialog) {
      Sleep(300);  // what the window posts to itself on showing is handled by now
      look(dialog);
      seen = true;
      PostMessageW(dialog, closing, closingParam, 0);
    }
  });
  show();
  watcher.join();
  EXPECT_TRUE(seen) << "no window appeared";
}

TEST(HelpWindow, OpensAtTheTopOfTheGuide) {
  LRESULT firstLine = -1;
  DWORD caret = 1;
  WhileShown([] { ShowHelpDialog(nullptr); },
             [&](HWND help) {
               HWND box = GetDlgItem(help, help_dialog::kText);
               firstLine = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
               SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
             });
  EXPECT_EQ(firstLine, 0);
  EXPECT_EQ(caret, 0u);
}

TEST(AboutWindow, HasACloseBoxAndTheHistoryNewestFirst) {
  LONG_PTR style = 0;
  UINT close = MF_GRAYED;
  std::wstring history(512, L'\0');
  WhileShown([] { ShowAboutDialog(nullptr); },
             [&](HWND about) {
               style = GetWindowLongPtrW(about, GWL_STYLE);
               close = GetMenuState(GetSystemMenu(about, FALSE), SC_CLOSE, MF_BYCOMMAND);
               history.resize(GetDlgItemTextW(about, about_dialog::kVersionText, history.data(),
                                              static_cast<int>(history.size())));
             });
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_NE(close, static_cast<UINT>(-1)) << "no close entry";
  EXPECT_FALSE(close & (MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(history.rfind(L"Ver. 1.1.0 ", 0), 0u);
}

// What a message box showed: its icon and how its text lies in lines.
struct SeenBox {
  HICON icon = nullptr;
  std::wstring text;
  int drawnLines = 0;  // the lines the box's text control draws
};

SeenBox Show(const std::string& text, MessageStyle style) {
  SeenBox seen;
  BoxMessages messages(nullptr, L"Rimbalo");
  WhileShown([&] { messages.Show(text, style); },
             [&](HWND box) {
               for (HWND child = GetWindow(box, GW_CHILD); child;
                    child = GetWindow(child, GW_HWNDNEXT)) {
                 if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                   seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
               }
               HWND label = GetDlgItem(box, kMessageBoxTextId);
               seen.text.resize(GetWindowTextLengthW(label) + 1);
               seen.text.resize(
                   GetWindowTextW(label, seen.text.data(), static_cast<int>(seen.text.size())));
               // Laid out as the control lays it out: its font, its width, breaking words.
               RECT area{};
               GetClientRect(label, &area);
               HDC dc = GetDC(label);
               const HGDIOBJ old =
                   SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
               TEXTMETRICW metrics{};
               GetTextMetricsW(dc, &metrics);
               RECT needed{0, 0, area.right, 0};
               DrawTextW(dc, seen.text.c_str(), -1, &needed,
                         DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
               SelectObject(dc, old);
               ReleaseDC(label, dc);
               seen.drawnLines = needed.bottom / metrics.tmHeight;
             },
             WM_COMMAND, style == MessageStyle::Question ? IDNO : IDOK);
  return seen;
}

TEST(MessageBoxes, IconFollowsTheStyle) {
  EXPECT_EQ(Show("処理を開始してもよろしいですか", MessageStyle::Question).icon,
            LoadIconW(nullptr, IDI_QUESTION));
  EXPECT_EQ(Show("読めない値があります", MessageStyle::Warning).icon,
            LoadIconW(nullptr, IDI_WARNING));
  EXPECT_EQ(Show("失敗しました", MessageStyle::Error).icon, LoadIconW(nullptr, IDI_ERROR));
  EXPECT_EQ(Show("処理を中止しました", MessageStyle::Information).icon,
            LoadIconW(nullptr, IDI_INFORMATION));
}

TEST(MessageBoxes, JapaneseTextBreaksOnlyWhereItMayAndLeavesNoCharacterAlone) {
  for (int id : {msg::kNoRows, msg::kNoPdfRenderer, msg::kUnreadableFigures, msg::kNoTemplate,
                 msg::kNoOutputFolder, msg::kRunStopped}) {
    SCOPED_TRACE(id);
    const SeenBox box = Show(std::string(*LookupString(id)), MessageStyle::Error);
    int lines = 1;
    size_t start = 0;
    for (size_t end = box.text.find(L'\n');; end = box.text.find(L'\n', start)) {
      const std::wstring line =
          box.text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      EXPECT_NE(line.size(), 1u) << "a character alone on a line";
      if (end == std::wstring::npos) break;
      ++lines;
      start = end + 1;
    }
    // The box breaks no line of its own: it would break at a blank or where the line is full.
    EXPECT_EQ(box.drawnLines, lines);
  }
}

}  // namespace
}  // namespace rimbalo::win32
