// Every text of the Win32 window against the room Windows gives its control, in the face,
// size and locale the process was started with (set by CTest for each case of the table:
// RIMBALO_FACE, empty for the template's own face as the system maps it, and RIMBALO_SCALE,
// which enlarges the dialog font as a display scale would). A failure names each cut text.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "dialog/DialogTemplate.h"
#include "generate/com/WideText.h"
#include "res/Ids.h"
#include "tests/dialog/RecordingMessages.h"
#include "tests/settings/MemoryProfile.h"
#include "win32/MainWindow.h"
#include "win32/TextRoom.h"

namespace rimbalo::win32 {
namespace {

// The dialog font of this case.
DialogFontChoice CaseFont() {
  DialogFontChoice font;
  if (const char* face = std::getenv("RIMBALO_FACE")) font.face = com::WideFromUtf8(face);
  const char* scale = std::getenv("RIMBALO_SCALE");
  const double factor = scale ? std::atof(scale) : 1.0;
  font.pointSize = static_cast<int>(std::lround(MainDialogTemplate().pointSize * factor));
  return font;
}

// Each control of `dialog` whose text needs more room than Windows gave it, with both.
std::string CutControls(HWND dialog) {
  std::string cut;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const int need = WidthForText(c);
    RECT r{};
    GetWindowRect(c, &r);
    if (need > r.right - r.left) {
      cut += "「" + com::Utf8FromWide(WindowText(c)) + "」 needs " + std::to_string(need) +
             " px, has " + std::to_string(r.right - r.left) + "\n";
    }
  }
  return cut;
}

TEST(Win32TextRoomCheck, MainWindowHoldsEveryText) {
  MemoryProfile profile;
  RecordingMessages messages;
  MainWindowServices services(profile);
  services.messages = &messages;
  services.font = CaseFont();
  MainWindow window(std::move(services));
  HWND hwnd = window.Create(GetModuleHandleW(nullptr));
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(CutControls(hwnd), "");
  // The bar holds a line of the window's font.
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  RECT bar{};
  GetClientRect(GetDlgItem(hwnd, main_dialog::kProgress), &bar);
  EXPECT_GE(bar.bottom, metrics.tmHeight);
}

}  // namespace
}  // namespace rimbalo::win32
