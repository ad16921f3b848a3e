/*
 * Shows a popup grid of colour swatches with one text button below and blocks in its own message
 * loop until one is picked or the popup is closed. Create sizes and builds the window and its
 * buttons, then the loop sends keys to OnKey and the rest to the window procedure. Both paths end
 * in Finish, which records the result and sets the flag that stops the loop. The keyboard position
 * is a single index, where the number of colours stands for the text button. Windows and font are
 * released only after the loop has ended.
 */
#include "win32/PalettePopup.h"

#include <algorithm>

namespace rimbalo::win32 {
namespace {

// Sizes at 96 DPI: a swatch as the menu of colours drew it, the gap and the margin round
// the grid.
constexpr int kSwatch = 20;
constexpr int kGap = 2;
constexpr int kMargin = 4;

// MulDiv rounds to the nearest pixel: a gap of 2 at 120 DPI is 2.5 and becomes 3.
int Scaled(int pixels, int dpi) {
  return MulDiv(pixels, dpi, 96);
}

}  // namespace

// The column count is a divisor later, so it is kept at 1 or more. The colours are a view, not a
// copy: the caller's array must outlive the call to Run. The current colour is cut to 24 bits to
// compare equal with the swatches' values.
PalettePopup::PalettePopup(HWND owner, std::span<const uint32_t> colours, int columns,
                           std::wstring otherText, uint32_t current)
    : owner_(owner),
      colours_(colours),
      columns_(std::max(1, columns)),
      otherText_(std::move(otherText)),
      current_(current & 0xFFFFFF) {}

PalettePopup::Result PalettePopup::Run(POINT at) {
  Create(at);
  if (!hwnd_) return {};
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  const auto current = std::find(colours_.begin(), colours_.end(), current_);
  // A current colour that is not in the list starts at index 0.
  Focus(current != colours_.end() ? static_cast<int>(current - colours_.begin()) : 0);
  MSG msg;
  while (!done_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; either ends the loop. The quit message
    // has been taken off the queue here, so it is posted again.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      break;
    }
    // The buttons are direct children, so one step up to the parent is enough to recognise them.
    const bool ours = msg.hwnd == hwnd_ || (msg.hwnd && GetParent(msg.hwnd) == hwnd_);
    // The keyboard is the palette's while it is open, wherever the focus is, as a menu's.
    if (msg.message == WM_KEYDOWN && OnKey(msg.wParam)) continue;
    // A click elsewhere closes the palette and does nothing else, as it closes a menu.
    const bool click = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                       msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN;
    if (click && !ours) {
      Finish(Outcome::Cancelled);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The window is already gone if WM_DESTROY came during the loop. The font goes after it, because
  // the text button draws with it.
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  return result_;
}

void PalettePopup::Create(POINT at) {
  // Registered once, on the first call. If that fails the atom stays 0, no window is made, and Run
  // returns a cancelled result.
  static const ATOM registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc);
  }();
  if (!registered) return;
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The button's text in the window's own face (the owner's), else the menus' face.
  if (HFONT ownerFont =
          owner_ ? reinterpret_cast<HFONT>(SendMessageW(owner_, WM_GETFONT, 0, 0)) : nullptr) {
    // A copy of the owner's font is made, so that Run can delete it without touching the owner's.
    LOGFONTW face{};
    GetObjectW(ownerFont, sizeof face, &face);
    font_ = CreateFontIndirectW(&face);
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    font_ = CreateFontIndirectW(&metrics.lfMenuFont);
  }
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font_);
  SIZE text{};
  GetTextExtentPoint32W(dc, otherText_.c_str(), static_cast<int>(otherText_.size()), &text);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);

  const int swatch = Scaled(kSwatch, dpi), gap = Scaled(kGap, dpi), margin = Scaled(kMargin, dpi);
  const int count = static_cast<int>(colours_.size());
  // Rounded up: 10 colours in 8 columns make 17 / 8 = 2 rows.
  const int rows = (count + columns_ - 1) / columns_;
  // The grid widens where the button's text needs more room than the swatches give.
  const int gridWidth =
      std::max(columns_ * swatch + (columns_ - 1) * gap, static_cast<int>(text.cx) + 4 * margin);
  // The step between the left edges of neighbouring swatches. At 96 DPI, 8 columns are 174 wide
  // and the step is 154 / 7 = 22; widened to 216 for a long text it is 28, so the last swatch
  // still ends at the right edge.
  const int pitch = (gridWidth - swatch) / std::max(1, columns_ - 1);
  const int otherHeight = metrics.tmHeight + 2 * margin;
  const int otherTop = margin + rows * swatch + (rows - 1) * gap + 2 * gap;
  RECT frame{0, 0, 2 * margin + gridWidth, otherTop + otherHeight + margin};
  const DWORD style = WS_POPUP | WS_BORDER;
  const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // The rectangle so far is the client area; the styles must be those given to CreateWindowExW for
  // the border to be added correctly.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Kept on the work area of the monitor it opens on.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a window wider than the work area starts at its left edge.
  const int x = std::clamp<int>(at.x, work.left, std::max(work.left, work.right - width));
  const int y = std::clamp<int>(at.y, work.top, std::max(work.top, work.bottom - height));

  hwnd_ = CreateWindowExW(exStyle, kClassName, L"", style, x, y, width, height, owner_, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (!hwnd_) return;
  for (int i = 0; i < count; ++i) {
    const int row = i / columns_, column = i % columns_;
    HWND button =
        CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                        margin + column * pitch, margin + row * (swatch + gap), swatch, swatch,
                        hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstSwatchId + i)),
                        GetModuleHandleW(nullptr), nullptr);
    // DrawSwatch reads the colour back from here. The palette is still hidden, so no swatch is
    // drawn before its colour is set.
    SetWindowLongPtrW(button, GWLP_USERDATA, static_cast<LONG_PTR>(colours_[i]));
  }
  HWND other = CreateWindowExW(
      0, L"BUTTON", otherText_.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, margin,
      otherTop, gridWidth, otherHeight, hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOtherId)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(other, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

LRESULT CALLBACK PalettePopup::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<PalettePopup*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Set before CreateWindowExW returns, since Handle already uses it for the messages sent
    // during creation.
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<PalettePopup*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

LRESULT PalettePopup::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) != BN_CLICKED) break;
      if (id == kOtherId) {
        Finish(Outcome::Other);
      } else if (id >= kFirstSwatchId && id < kFirstSwatchId + static_cast<int>(colours_.size())) {
        Finish(Outcome::Colour, colours_[id - kFirstSwatchId]);
      }
      return 0;
    }
    case WM_DRAWITEM:
      DrawSwatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_CLOSE:
      Finish(Outcome::Cancelled);
      return 0;
    case WM_DESTROY:
      // Destruction from outside, as when the owner goes, must also end the loop; clearing the
      // handle keeps Run from destroying the window twice.
      if (!done_) Finish(Outcome::Cancelled);
      hwnd_ = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// A key handled here counts as used even when the selection cannot move, so the buttons never see
// it. Others, such as Space, reach the focused button.
bool PalettePopup::OnKey(WPARAM key) {
  const int count = static_cast<int>(colours_.size());
  const int at = FocusedIndex();
  const bool onOther = at == count;
  switch (key) {
    case VK_ESCAPE:
      Finish(Outcome::Cancelled);
      return true;
    case VK_RETURN:
      if (onOther) {
        Finish(Outcome::Other);
      } else if (at >= 0) {
        Finish(Outcome::Colour, colours_[at]);
      }
      return true;
    case VK_LEFT:
      if (!onOther && at > 0) Focus(at - 1);
      return true;
    case VK_RIGHT:
      if (!onOther && at + 1 < count) Focus(at + 1);
      return true;
    case VK_UP:
      if (onOther) {
        const int rows = (count + columns_ - 1) / columns_;
        // Returns to the remembered column of the last row, or to the last swatch if that row is
        // shorter: with 10 colours in 8 columns and column 5, 8 + 5 = 13 becomes 9.
        Focus(std::min(count - 1, (rows - 1) * columns_ + lastColumn_));
      } else if (at >= columns_) {
        Focus(at - columns_);
      }
      return true;
    case VK_DOWN:
      // With 10 colours in 8 columns, Down from 1 goes to 9, but from 5 there is no swatch 13, so
      // it goes to the text button.
      if (!onOther) Focus(at + columns_ < count ? at + columns_ : count);
      return true;
    case VK_TAB: {
      // Stepping by the count is one step back modulo count + 1: with 10 colours, 0 goes to 10 and
      // 10 goes to 20 % 11 = 9.
      const int step = (GetKeyState(VK_SHIFT) & 0x8000) ? count : 1;
      Focus((std::max(at, 0) + step) % (count + 1));
      return true;
    }
    default:
      return false;
  }
}

// The old item is released before the new one is pushed, so choosing the same index again leaves
// it pushed. The column is remembered for swatches only.
void PalettePopup::Focus(int index) {
  const int count = static_cast<int>(colours_.size());
  if (index < count) lastColumn_ = index % columns_;
  auto item = [&](int i) { return GetDlgItem(hwnd_, i < count ? kFirstSwatchId + i : kOtherId); };
  // The selection shows as the pushed state, whether or not the window has the focus.
  if (selected_ >= 0) SendMessageW(item(selected_), BM_SETSTATE, FALSE, 0);
  selected_ = index;
  SendMessageW(item(index), BM_SETSTATE, TRUE, 0);
  SetFocus(item(index));
}

int PalettePopup::FocusedIndex() const {
  return selected_;
}

// The first outcome stands; later calls do nothing.
void PalettePopup::Finish(Outcome outcome, uint32_t colour) {
  if (done_) return;
  done_ = true;
  result_ = {outcome, colour};
  // Back to the window the palette was opened from before this one goes.
  if (owner_) SetActiveWindow(owner_);
  // Only hidden, because this can run inside the window's own message handler; Run destroys it
  // after the loop.
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void PalettePopup::DrawSwatch(const DRAWITEMSTRUCT& item) const {
  RECT r = item.rcItem;
  const bool focused = item.itemState & (ODS_FOCUS | ODS_SELECTED);
  FillRect(item.hDC, &r, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_MENU));
  // At least 3 pixels, which leaves room for the two one-pixel frames of the current colour; a
  // 30-pixel swatch gets 5.
  const int inset = std::max(3, static_cast<int>(r.right - r.left) / 6);
  RECT swatch{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
  const auto colour = static_cast<COLORREF>(GetWindowLongPtrW(item.hwndItem, GWLP_USERDATA));
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(item.hDC, &swatch, brush);
  DeleteObject(brush);
  FrameRect(item.hDC, &swatch, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  if (colour == current_) {
    // The current colour, framed twice as the Qt palette frames its checked swatch.
    RECT mark = r;
    // Black on a selected swatch, since its background already has the highlight colour and would
    // swallow the frame.
    for (int i = 0; i < 2; ++i) {
      FrameRect(item.hDC, &mark,
                focused ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                        : GetSysColorBrush(COLOR_HIGHLIGHT));
      InflateRect(&mark, -1, -1);
    }
  }
}

}  // namespace rimbalo::win32
