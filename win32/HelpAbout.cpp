#include "win32/HelpAbout.h"

#include <string>
#include <tuple>

#include "base/WideText.h"
#include "dialog/DialogTemplate.h"
#include "dialog/VersionHistory.h"
#include "help/HelpText.h"
#include "res/Ids.h"
#include "win32/DialogTemplateEx.h"
#include "win32/ImageButtons.h"
#include "win32/TextRoom.h"

namespace rimbalo::win32 {
namespace {

constexpr int kHelpText = help_dialog::kText;
constexpr int kHistory = about_dialog::kVersionText;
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

// OK, Cancel (Escape) and the close box end either dialog; true when `msg` was one.
bool EndedByClosing(HWND hwnd, UINT msg, WPARAM wp) {
  if (msg == WM_CLOSE) {
    EndDialog(hwnd, IDCANCEL);
    return true;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(hwnd, LOWORD(wp));
    return true;
  }
  return false;
}

// Shows the dialog `dialog` modally over `owner`, its messages going to `proc`.
void ShowModal(HWND owner, const DialogTemplate& dialog, DialogFrame frame, DLGPROC proc) {
  const DialogTemplateBytes bytes(dialog, frame);
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), bytes.Get(), owner, proc, 0);
}

// The Help window: the guide put in once; the box follows the client area; the first
// showing clears the selection the dialog manager gives a focused edit box and puts the
// caret at the start, so the guide opens at its top.
INT_PTR CALLBACK HelpProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (EndedByClosing(hwnd, msg, wp)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(hwnd, DWLP_USER, 1);  // not yet shown
      SetAppIcon(hwnd);
      SendDlgItemMessageW(hwnd, kHelpText, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                          MAKELPARAM(kHelpMargin, kHelpMargin));
      SetDlgItemTextW(hwnd, kHelpText, WideFromUtf8(BuildHelpText()).c_str());
      FitDialogToTextsAndScreen(hwnd, HelpDialogTemplate().width, HelpDialogTemplate().height);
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
        // A start of -1 would only drop the selection and leave the caret at the end.
        PostMessageW(GetDlgItem(hwnd, kHelpText), EM_SETSEL, 0, 0);
        PostMessageW(GetDlgItem(hwnd, kHelpText), EM_SCROLLCARET, 0, 0);
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      }
      return FALSE;
    case WM_COMMAND:
      return TRUE;
    default:
      return FALSE;
  }
}

// The About window: the version history, newest first, and the close button's picture.
INT_PTR CALLBACK AboutProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
  if (EndedByClosing(hwnd, msg, wp)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG: {
      SetDlgItemTextW(hwnd, kHistory, WideFromUtf8(VersionHistoryText()).c_str());
      SetupImageButtons(hwnd, AboutDialogTemplate().imageButtons);
      FitDialogToTextsAndScreen(hwnd, AboutDialogTemplate().width, AboutDialogTemplate().height);
      return TRUE;
    }
    case WM_COMMAND:
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowHelpDialog(HWND owner) {
  ShowModal(owner, HelpDialogTemplate(), HelpDialogFrame(), HelpProc);
}

void ShowAboutDialog(HWND owner) {
  ShowModal(owner, AboutDialogTemplate(), AboutDialogFrame(), AboutProc);
}

}  // namespace rimbalo::win32
