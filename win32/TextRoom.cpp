#include "win32/TextRoom.h"

#include <commctrl.h>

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

SIZE OuterSize(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// What the window's edges (a sunken or plain border) take from its size.
SIZE Edges(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  const SIZE outer = OuterSize(control);
  return {outer.cx - client.right, outer.cy - client.bottom};
}

bool IsClass(HWND control, const wchar_t* name) {
  wchar_t cls[32] = {};
  GetClassNameW(control, cls, 32);
  return _wcsicmp(cls, name) == 0;
}

// The width of the picture a push button shows left of its text, 0 without one.
int PictureWidth(HWND button) {
  HICON icon = reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    controls.push_back(c);
  return controls;
}

// The factor by which the controls must widen so that every text has its room, each
// control as wide as `scale` times its width now; 1 when all fit. A pixel over the need,
// since rounding both edges of a widened control may lose one.
double WidthFactorForTexts(const std::vector<HWND>& controls, double scale = 1) {
  double widen = 1;
  for (HWND c : controls) {
    const int need = RoomForText(c).width;
    const double has = OuterSize(c).cx * scale;
    if (need > has && has > 0) widen = std::max(widen, (need + 1.0) / has);
  }
  return widen;
}

RECT WorkArea(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

// Scales every control's edges by `sx` and `sy` and gives the dialog a client area of `client`
// scaled so; the dialog keeps its centre, moved as little as it takes to lie in the work area.
void ScaleLayout(HWND dialog, SIZE client, double sx, double sy) {
  for (HWND c : Controls(dialog)) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // A drop-down list's window is its edit part; its size is the open list's.
    if (IsClass(c, L"ComboBox")) {
      RECT open{};
      SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open));
      r.bottom = r.top + (open.bottom - open.top);
    }
    const int left = static_cast<int>(std::lround(r.left * sx));
    const int top = static_cast<int>(std::lround(r.top * sy));
    SetWindowPos(c, nullptr, left, top, static_cast<int>(std::lround(r.right * sx)) - left,
                 static_cast<int>(std::lround(r.bottom * sy)) - top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT window{}, now{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &now);
  const int width =
      window.right - window.left - now.right + static_cast<int>(std::lround(client.cx * sx));
  const int height =
      window.bottom - window.top - now.bottom + static_cast<int>(std::lround(client.cy * sy));
  const RECT work = WorkArea(dialog);
  const int left = std::max<int>(
      work.left, std::min<int>((window.left + window.right - width) / 2, work.right - width));
  const int top = std::max<int>(
      work.top, std::min<int>((window.top + window.bottom - height) / 2, work.bottom - height));
  SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A smaller face's lines are not exactly as much shorter as its size: a label whose text
// came out taller than it grows to hold it.
void GrowLabelsToTheirLines(const std::vector<HWND>& controls) {
  for (HWND c : controls) {
    if (!IsClass(c, L"Static")) continue;
    const int need = RoomForText(c).height;
    const SIZE has = OuterSize(c);
    if (need > has.cy) {
      SetWindowPos(c, nullptr, 0, 0, has.cx, need, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

// The dialog manager keeps the font it made from the template: a dialog given a smaller one
// answers WM_GETFONT with it here, and frees it when it goes.
LRESULT CALLBACK FittedFontProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                DWORD_PTR font) {
  if (msg == WM_GETFONT) return static_cast<LRESULT>(font);
  if (msg != WM_NCDESTROY) return DefSubclassProc(hwnd, msg, wp, lp);
  RemoveWindowSubclass(hwnd, FittedFontProc, id);
  const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
  DeleteObject(reinterpret_cast<HFONT>(font));
  return result;
}

}  // namespace

std::wstring WindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

TextRoomNeed RoomForText(HWND control) {
  const std::wstring text = WindowText(control);
  if (text.empty()) return {};
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (IsClass(control, L"Static")) {
    if ((style & SS_TYPEMASK) == SS_ICON) return {};
    const SIZE extent = TextExtent(control, text, (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    const SIZE edges = Edges(control);
    return {edges.cx + extent.cx, edges.cy + extent.cy};
  }
  if (!IsClass(control, L"Button")) return {};
  const SIZE extent = TextExtent(control, text, 0);
  const int character = TextExtent(control, L"0", 0).cx;
  switch (style & BS_TYPEMASK) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: {
      // The mark, a gap of half a digit, then the text with a pixel of margin each side.
      const int mark = GetSystemMetricsForDpi(SM_CXMENUCHECK, GetDpiForWindow(control));
      return {mark + character / 2 + extent.cx + 2, extent.cy};
    }
    case BS_GROUPBOX:
      // The title stands a digit in from the frame; the same is kept right of it.
      return {2 * character + extent.cx, extent.cy};
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: {
      const int picture = PictureWidth(control);
      // The 3-D edges and the focus frame's margin on each side; a gap after a picture.
      const int margins = 2 * (GetSystemMetrics(SM_CXEDGE) + 2);
      return {margins + (picture ? picture + character / 2 : 0) + extent.cx, extent.cy};
    }
    default:
      return {};
  }
}

void FitDialogToTextsAndScreen(HWND dialog, int templateWidth, int templateHeight) {
  const std::vector<HWND> controls = Controls(dialog);
  double widen = WidthFactorForTexts(controls);
  // The client area the template asks for: the system may have cut the window down to
  // the screen already.
  RECT asked{0, 0, templateWidth, templateHeight};
  MapDialogRect(dialog, &asked);
  SIZE client{asked.right, asked.bottom};
  RECT window{}, now{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &now);
  const RECT work = WorkArea(dialog);
  const double roomWidth = work.right - work.left - (window.right - window.left - now.right);
  const double roomHeight = work.bottom - work.top - (window.bottom - window.top - now.bottom);
  if (client.cx <= 0 || client.cy <= 0) return;
  double shrink = std::min({1.0, roomWidth / (client.cx * widen), roomHeight / client.cy});
  if (shrink < 1) {
    // A smaller face is not exactly as much narrower as its size: each smaller font is tried
    // on the controls, and a smaller one taken while the widening it needs would not fit.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    const LONG fullHeight = font.lfHeight, fullWidth = font.lfWidth;
    HFONT smaller = nullptr;
    double applied = shrink;
    for (int tries = 0; tries < 8 && shrink > 0.25; ++tries) {
      font.lfHeight = static_cast<LONG>(std::lround(fullHeight * shrink));
      font.lfWidth = static_cast<LONG>(std::lround(fullWidth * shrink));
      HFONT tried = CreateFontIndirectW(&font);
      if (!tried) break;
      for (HWND c : controls) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(tried), FALSE);
      if (smaller) DeleteObject(smaller);
      smaller = tried;
      applied = shrink;
      widen = WidthFactorForTexts(controls, shrink);
      // A percent kept back for the rounding of every edge.
      const double overflow = client.cx * shrink * widen / (0.99 * roomWidth);
      if (overflow <= 1) break;
      shrink /= overflow;
    }
    if (!smaller) return;
    shrink = applied;
    SetWindowSubclass(dialog, FittedFontProc, 1, reinterpret_cast<DWORD_PTR>(smaller));
    ScaleLayout(dialog, client, shrink, shrink);
    GrowLabelsToTheirLines(controls);
    client = {static_cast<LONG>(std::lround(client.cx * shrink)),
              static_cast<LONG>(std::lround(client.cy * shrink))};
    widen = WidthFactorForTexts(controls);
  }
  if (widen > 1) ScaleLayout(dialog, client, widen, 1);
}

int LineHeight(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

}  // namespace rimbalo::win32
