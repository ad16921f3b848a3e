/*
 * Gives a dialog's buttons their icons and tooltips: one tooltip window serves the whole dialog,
 * and each button is registered with it as a separate tool. The buttons must already exist, so
 * this belongs in or after WM_INITDIALOG.
 */
#include "win32/ImageButtons.h"

#include <commctrl.h>

#include <string>

#include "base/WideText.h"

namespace rimbalo::win32 {

HWND SetupImageButtons(HWND dialog, std::span<const ImageButtonInit> buttons) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // The dialog owns this popup, so the system destroys it along with the dialog.
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog,
                                 nullptr, instance, nullptr);
  // Setting a maximum width also lets a tip run over several lines.
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 600);
  // Icon sizes are given for 96 dpi: at 144 dpi a width of 32 is loaded as 48.
  const int dpi = static_cast<int>(GetDpiForWindow(dialog));
  for (const ImageButtonInit& b : buttons) {
    HWND button = GetDlgItem(dialog, b.id);
    const std::wstring name = WideFromUtf8(b.image);
    // Shared: the system keeps one copy however often a dialog opens.
    if (HICON icon = static_cast<HICON>(LoadImageW(
            instance, name.c_str(), IMAGE_ICON, MulDiv(b.imageWidth, dpi, USER_DEFAULT_SCREEN_DPI),
            MulDiv(b.imageHeight, dpi, USER_DEFAULT_SCREEN_DPI), LR_SHARED)))
      SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    std::wstring tip = WideFromUtf8(b.tooltip);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    // uId is a window handle, and the tooltip subclasses that button to see its mouse messages, so
    // the dialog need not relay them.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = dialog;
    info.uId = reinterpret_cast<UINT_PTR>(button);
    info.lpszText = tip.data();
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  return tooltip;
}

}  // namespace rimbalo::win32
