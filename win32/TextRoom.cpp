#include "win32/TextRoom.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

namespace rimbalo::win32 {
namespace {

// The extent of `text` in the control's own font, mnemonic marks taken out as it draws them.
SIZE TextExtent(HWND control, const std::wstring& text, UINT format) {
  HDC dc = GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | format);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {r.right - r.left, r.bottom - r.top};
}

// The width of `control`'s window, edges included.
int OuterWidth(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return r.right - r.left;
}

// What the window's edges (a sunken or plain border) take from its width.
int Edges(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  return OuterWidth(control) - (client.right - client.left);
}

bool IsClass(HWND control, const wchar_t* name) {
  wchar_t cls[32] = {};
  GetClassNameW(control, cls, 32);
  return _wcsicmp(cls, name) == 0;
}

}  // namespace

std::wstring WindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

int WidthForText(HWND control) {
  const std::wstring text = WindowText(control);
  if (text.empty()) return 0;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (IsClass(control, L"Static")) {
    if ((style & SS_TYPEMASK) == SS_ICON) return 0;
    return Edges(control) + TextExtent(control, text, (style & SS_NOPREFIX) ? DT_NOPREFIX : 0).cx;
  }
  if (!IsClass(control, L"Button")) return 0;
  const int character = TextExtent(control, L"0", 0).cx;
  switch (style & BS_TYPEMASK) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      // The mark, then a gap of half a character before the text.
      return GetSystemMetrics(SM_CXMENUCHECK) + character / 2 + TextExtent(control, text, 0).cx;
    case BS_GROUPBOX:
      // The title stands a character in from the frame; the same is kept right of it.
      return 2 * character + TextExtent(control, text, 0).cx;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: {
      int picture = 0;
      if (HICON icon = reinterpret_cast<HICON>(SendMessageW(control, BM_GETIMAGE, IMAGE_ICON, 0))) {
        ICONINFO info{};
        if (GetIconInfo(icon, &info)) {
          BITMAP bitmap{};
          GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
          picture = bitmap.bmWidth + character / 2;
          if (info.hbmColor) DeleteObject(info.hbmColor);
          if (info.hbmMask) DeleteObject(info.hbmMask);
        }
      }
      // The 3-D edges and the focus frame's margin on each side.
      const int margins = 2 * (GetSystemMetrics(SM_CXEDGE) + 2);
      return margins + picture + TextExtent(control, text, 0).cx;
    }
    default:
      return 0;
  }
}

double WidenForTexts(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    controls.push_back(c);
  double widen = 1;
  for (HWND c : controls) {
    const int need = WidthForText(c);
    const int has = OuterWidth(c);
    if (need > 0 && has > 0) widen = std::max(widen, double(need) / has);
  }
  if (widen <= 1) return 1;
  for (HWND c : controls) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // Edges widen with the factor, so neighbours keep their gaps; widths round up so the
    // text that asked for the factor has every pixel it needs.
    const int left = static_cast<int>(std::lround(r.left * widen));
    const int width = static_cast<int>(std::ceil((r.right - r.left) * widen));
    SetWindowPos(c, nullptr, left, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const int extra = static_cast<int>(std::ceil(client.right * widen)) - client.right;
  int width = window.right - window.left + extra;
  int left = window.left - extra / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    left = std::max<int>(work.left, std::min<int>(left, work.right - width));
  }
  SetWindowPos(dialog, nullptr, left, window.top, width, window.bottom - window.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return widen;
}

}  // namespace rimbalo::win32
