// How the Win32 window's company list copes with a big file: loading 100,000 rows by a
// drop (reading and fitting the column widths), scrolling through them page by page with
// painting, and checking them with the button and by keyboard. Prints figures; asserts
// nothing. Runs under Wine with a display (xvfb-run).
// win32_list_bench [rows] [--check-widths]: the check measures every distinct text of every
// column as well (slow) and counts the columns whose width differs.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/WideText.h"
#include "dialog/ColumnHeader.h"
#include "load/DataFileLoad.h"
#include "res/Ids.h"
#include "settings/RegistryProfile.h"
#include "tests/support/PrintingMessages.h"
#include "tests/support/WindowMessages.h"
#include "win32/Win32MainWindow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Milliseconds since `start`.
double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Columns of `list` whose width differs from its header's or widest distinct text's,
// measured one by one in the list's font, plus the margins.
int WidthsDifferingFromMeasuringAll(HWND list, const fs::path& data) {
  // The file is loaded again into a separate table, so the expected widths do not depend on what
  // the list holds.
  rimbalo::CompanyTable table;
  rimbalo::test::PrintingMessages messages;
  rimbalo::LoadDataFile(data, table, messages);
  HDC dc = GetDC(list);
  // A fresh device context has the system font selected, which would give other widths than the
  // list's own. The old font goes back before the context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  auto measure = [dc](std::string_view text) {
    const std::wstring wide = rimbalo::WideFromUtf8(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
  };
  int differing = 0;
  for (int c = 0; c < rimbalo::kColumnCount; ++c) {
    int widest = measure(rimbalo::ColumnHeader(c));
    for (std::string_view text : table.DistinctCellTexts(c))
      widest = std::max(widest, measure(text));
    // The expected margin is 30 pixels for the code column and 15 for the others: a widest text of
    // 80 pixels calls for 110 or 95.
    if (ListView_GetColumnWidth(list, c) != widest + (c == rimbalo::kCodeColumn ? 30 : 15)) {
      ++differing;
    }
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  // The row count must come first for --check-widths to be seen, as the flag is looked for in the
  // second argument alone. Text that is no number counts as 0 rows.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const bool checkWidths = argc > 2 && std::strcmp(argv[2], "--check-widths") == 0;
  // The list view's window class has to be registered before a window containing one is created.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  const fs::path dir = fs::temp_directory_path() / "rimbalo-list-bench";
  fs::create_directories(dir);
  const fs::path data = dir / "big.csv";
  {
    // The enclosing block closes the stream, so the whole file is on disk before the window loads
    // it.
    std::ofstream out(data, std::ios::binary);
    for (int i = 0; i < rows; ++i) {
      out << i << ",株式会社サンプル" << i;
      // Fills columns 2 to 73 with repeatable figures below 100000; row 1, column 2 gets 7 + 26 =
      // 33.
      for (int c = 2; c < 74; ++c) out << ',' << (i * 7 + c * 13) % 100000;
      out << "\r\n";
    }
  }

  // Removes what an interrupted run may have left, so that old settings cannot influence the
  // figures.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Orvenhaus\\RimbaloListBench");
  rimbalo::RegistryProfile profile(L"RimbaloListBench");
  rimbalo::win32::Win32MainWindowServices services(profile);
  services.executableDir = dir;
  rimbalo::win32::Win32MainWindow dialog(std::move(services));
  HWND hwnd = dialog.Create(GetModuleHandleW(nullptr));
  ShowWindow(hwnd, SW_SHOW);
  // Handles the messages from creating and showing the window now, so they do not count towards
  // the load time.
  rimbalo::test::PumpMessages();
  HWND list = GetDlgItem(hwnd, rimbalo::main_dialog::kList);

  // The drop, as the shell hands it over.
  const std::wstring name = data.wstring();
  // The file list ends with an empty name, so two terminators follow the path; GHND zeroes the
  // block, which supplies both.
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The offset from the start of the structure to the names, which fWide declares to be UTF-16.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), name.c_str(),
              name.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  auto start = Clock::now();
  // SendMessageW returns once the window has handled the drop, and UpdateWindow paints without
  // waiting for the message loop, so both fall within the timing.
  SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  UpdateWindow(list);
  std::printf("rows: %d\n", ListView_GetItemCount(list));
  std::printf("load by drop, fit widths, first paint: %.0f ms\n", Ms(start));
  if (checkWidths) {
    start = Clock::now();
    const int differing = WidthsDifferingFromMeasuringAll(list, data);
    std::printf("measuring every distinct text instead: %.0f ms, widths differing: %d\n", Ms(start),
                differing);
  }

  const int pages = 1000;
  start = Clock::now();
  // Painting after each step matters: otherwise the invalidated areas would merge and the loop
  // would measure scrolling alone.
  for (int i = 0; i < pages; ++i) {
    SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(list);
  }
  const double pagesMs = Ms(start);
  const int perPage = ListView_GetCountPerPage(list);
  // The last figure extrapolates to the whole list. With 2 ms a page, 40 rows a page and 100,000
  // rows, that is 2,500 pages or 5.0 s. The max avoids dividing by zero when no full row fits.
  std::printf(
      "scroll %d pages of %d rows, painted: %.0f ms (%.2f ms a page; all %d rows: %.1f s)\n", pages,
      perPage, pagesMs, pagesMs / pages, rows,
      pagesMs / pages * rows / std::max(1, perPage) / 1000.0);
  start = Clock::now();
  SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
  UpdateWindow(list);
  SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
  UpdateWindow(list);
  std::printf("jump to the last row and back, painted: %.1f ms\n", Ms(start));

  start = Clock::now();
  SendMessageW(GetDlgItem(hwnd, rimbalo::main_dialog::kCheckAllButton), BM_CLICK, 0, 0);
  UpdateWindow(list);
  std::printf("check all %d rows (button), painted: %.1f ms\n", rows, Ms(start));
  start = Clock::now();
  // A zero high word in wParam marks the command as coming from a menu, so no menu has to be
  // opened.
  SendMessageW(hwnd, WM_COMMAND, rimbalo::list_menu::kInvertChecks, 0);
  UpdateWindow(list);
  std::printf("invert all checks (menu command), painted: %.1f ms\n", Ms(start));

  // The simulated button click can move the focus to the button, so the list takes it back before
  // the keys.
  SetFocus(list);
  start = Clock::now();
  const int keyed = 1000;
  for (int i = 0; i < keyed; ++i) {
    // Down moves to the next row and space ticks it. Sent directly, the keys bypass the message
    // loop and its key translation.
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(list, WM_KEYUP, VK_SPACE, 0);
    UpdateWindow(list);
  }
  std::printf("%d rows stepped and ticked by keyboard, painted: %.0f ms (%.2f ms a row)\n", keyed,
              Ms(start), Ms(start) / keyed);
  rimbalo::test::PumpMessages();
  // The window goes first, so that anything it stores on closing is removed along with the key.
  DestroyWindow(hwnd);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Orvenhaus\\RimbaloListBench");
  fs::remove_all(dir);
  return 0;
}
