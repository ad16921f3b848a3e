#include "win32/HelpAbout.h"

#include <commctrl.h>

#include <string>
#include <tuple>

#include "data/StringTable.h"
#include "dialog/DialogTemplate.h"
#include "generate/com/WideText.h"
#include "help/HelpText.h"
#include "win32/DialogTemplateEx.h"

namespace rimbalo::win32 {
namespace {

constexpr int kHelpText = 1001;
constexpr int kHistory = 1006;
constexpr int kHelpMargin = 15;
constexpr int kAppIcon = 128;

// Sets the application icon as the window's big and small icon.
void SetAppIcon(HWND hwnd) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (auto [which, metricX, metricY] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON},
                                         std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    HICON icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                               GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                               LR_SHARED));
    if (icon) SendMessageW(hwnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
}

// The Help window: the guide put in once; the box follows the client area; the first
// showing clears the selection the dialog manager gives a focused edit box.
INT_PTR CALLBACK HelpProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(hwnd, DWLP_USER, 1);  // not yet shown
      SetAppIcon(hwnd);
      SendDlgItemMessageW(hwnd, kHelpText, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                          MAKELPARAM(kHelpMargin, kHelpMargin));
      SetDlgItemTextW(hwnd, kHelpText, com::WideFromUtf8(BuildHelpText()).c_str());
      return TRUE;
    }
    case WM_SIZE:
      if (HWND box = GetDlgItem(hwnd, kHelpText))
        SetWindowPos(box, nullptr, 0, 0, LOWORD(lp), HIWORD(lp),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      return TRUE;
    case WM_SHOWWINDOW:
      if (wp && GetWindowLongPtrW(hwnd, DWLP_USER)) {
        // Posted, so it comes after the dialog manager has focused and selected the box.
        PostMessageW(GetDlgItem(hwnd, kHelpText), EM_SETSEL, static_cast<WPARAM>(-1), 0);
        PostMessageW(GetDlgItem(hwnd, kHelpText), EM_SCROLLCARET, 0, 0);
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK) EndDialog(hwnd, LOWORD(wp));
      return TRUE;
    case WM_CLOSE:
      EndDialog(hwnd, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// The About window: the version history, newest first, and the close button's picture.
INT_PTR CALLBACK AboutProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      std::string text;
      for (int id : {30201, 30200}) {
        if (auto line = LookupString(id)) text.append(*line);
        text.append("\r\n");
      }
      SetDlgItemTextW(hwnd, kHistory, com::WideFromUtf8(text).c_str());
      HINSTANCE instance = GetModuleHandleW(nullptr);
      HWND tooltip = CreateWindowExW(
          WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance, nullptr);
      const UINT dpi = GetDpiForWindow(hwnd);
      for (const ImageButtonInit& b : AboutDialogTemplate().imageButtons) {
        HWND button = GetDlgItem(hwnd, b.id);
        const std::wstring name = com::WideFromUtf8(b.image);
        if (HICON icon = static_cast<HICON>(LoadImageW(instance, name.c_str(), IMAGE_ICON,
                                                       MulDiv(b.imageWidth, dpi, 96),
                                                       MulDiv(b.imageHeight, dpi, 96), LR_SHARED)))
          SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        std::wstring tip = com::WideFromUtf8(b.tooltip);
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = hwnd;
        info.uId = reinterpret_cast<UINT_PTR>(button);
        info.lpszText = tip.data();
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(hwnd, LOWORD(wp));
      return TRUE;
    case WM_CLOSE:
      EndDialog(hwnd, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowHelpDialog(HWND owner) {
  const DialogTemplateBytes bytes(HelpDialogTemplate(), HelpDialogFrame());
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), bytes.Get(), owner, HelpProc, 0);
}

void ShowAboutDialog(HWND owner) {
  const DialogTemplateBytes bytes(AboutDialogTemplate(), AboutDialogFrame());
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), bytes.Get(), owner, AboutProc, 0);
}

}  // namespace rimbalo::win32
