#include "win32/BarProgress.h"

#include <commctrl.h>

#include <string>

#include "base/WideText.h"

namespace rimbalo::win32 {

namespace {

// Draws `text` centred on the bar painted in `dc`: in the highlight's text colour over the
// filled part and in the window's text colour over the rest, so it reads on both.
void DrawBarText(HWND bar, HDC dc, const RECT& client, const std::wstring& text) {
  const int lower = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, TRUE, 0));
  const int upper = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  const int position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  const int filled =
      upper > lower ? MulDiv(client.right - client.left, position - lower, upper - lower) : 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(bar), WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const RECT parts[2] = {{client.left, client.top, client.left + filled, client.bottom},
                         {client.left + filled, client.top, client.right, client.bottom}};
  const int colours[2] = {COLOR_HIGHLIGHTTEXT, COLOR_WINDOWTEXT};
  for (int i = 0; i < 2; ++i) {
    if (parts[i].right <= parts[i].left) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, parts[i].left, parts[i].top, parts[i].right, parts[i].bottom);
    SetTextColor(dc, GetSysColor(colours[i]));
    RECT box = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// The bar's painting with its window text drawn over it, off screen so it never flickers.
LRESULT CALLBACK BarWithText(HWND bar, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(bar, BarWithText, id);
  if (msg != WM_PAINT || GetWindowTextLengthW(bar) == 0) return DefSubclassProc(bar, msg, wp, lp);
  std::wstring text(GetWindowTextLengthW(bar) + 1, L'\0');
  text.resize(GetWindowTextW(bar, text.data(), static_cast<int>(text.size())));
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(bar, &paint);
  RECT client{};
  GetClientRect(bar, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  DefSubclassProc(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                  PRF_CLIENT | PRF_ERASEBKGND);
  DrawBarText(bar, memory, client, text);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(bar, &paint);
  return 0;
}

}  // namespace

BarProgress::BarProgress(HWND bar) : bar_(bar) {
  if (bar_) SetWindowSubclass(bar_, BarWithText, 1, 0);
}

void BarProgress::SetRange(int lower, int upper) {
  SendMessageW(bar_, PBM_SETRANGE32, lower, upper);
}

void BarProgress::SetPosition(int position) {
  SendMessageW(bar_, PBM_SETPOS, position, 0);
}

void BarProgress::SetText(const std::string& text) {
  // Kept as the bar's window text, which the bar itself never draws.
  SetWindowTextW(bar_, WideFromUtf8(text).c_str());
  InvalidateRect(bar_, nullptr, FALSE);
}

}  // namespace rimbalo::win32
