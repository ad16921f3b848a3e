/*
 * Shows rendered pages in a window of their own that scrolls and zooms, with an optional note line
 * across the top. Show takes in the pages and the note; Relayout turns the zoom and the client
 * size into a scale, page places and scroll ranges; ScrollTo limits the offset and asks for a
 * repaint; and Paint draws from that state. Page images are made when a page first shows and kept
 * until the pages or the scale change. Closing saves the size and zoom and hides the window, which
 * the next Show uses again.
 */
#include "win32/Win32PreviewWindow.h"

#include <windowsx.h>

#include <algorithm>

#include "base/WideText.h"

namespace rimbalo::win32 {

namespace {

constexpr wchar_t kClassName[] = L"RimbaloPreview";

// The window class, registered once.
void RegisterClassOnce(HINSTANCE instance, WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;  // painted whole
  wc.lpszClassName = kClassName;
  // Stays false when registering fails, so the next call tries again.
  registered = RegisterClassExW(&wc) != 0;
}

}  // namespace

Win32PreviewWindow::Win32PreviewWindow(Profile& section, HWND owner)
    : section_(section), owner_(owner) {
  // The window waits for the first Show, but the zoom is read now; Create takes only the stored
  // size.
  zoom_ = ReadPreviewState(section_).zoom;
}

Win32PreviewWindow::~Win32PreviewWindow() {
  // The window goes before the font, since painting selects font_.
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

void Win32PreviewWindow::Create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterClassOnce(instance, WindowProc);
  const PreviewState state = ReadPreviewState(section_);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int screenWidth = work.right - work.left;
  const int screenHeight = work.bottom - work.top;
  // With no stored width, a work area 1920 wide gives 1152; a stored 2500, perhaps from a larger
  // screen, is cut to 1920.
  const int width = std::min(state.width > 0 ? state.width : screenWidth * 3 / 5, screenWidth);
  const int height = std::min(state.height > 0 ? state.height : screenHeight * 3 / 4, screenHeight);
  // Created without WS_VISIBLE, so Show can set the title and the pages before anything is seen.
  hwnd_ =
      CreateWindowExW(0, kClassName, L"", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                      CW_USEDEFAULT, CW_USEDEFAULT, width, height, owner_, nullptr, instance, this);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);
}

// Close hides the window and keeps its handle, so the handle alone does not tell whether it is
// open.
bool Win32PreviewWindow::IsOpen() const {
  return hwnd_ && IsWindowVisible(hwnd_);
}

void Win32PreviewWindow::Show(const std::string& title, const std::vector<render::Page>& pages,
                              const std::string& note) {
  if (!hwnd_) Create();
  if (!hwnd_) return;
  SetWindowTextW(hwnd_, WideFromUtf8(title).c_str());
  pages_ = pages;
  note_ = note;
  // Set before Relayout, which takes the note's height off the room for the pages.
  top_ = note_.empty() ? 0 : NoteLineHeight();
  // The images are kept by page number, so old ones would be drawn for the new pages; Relayout
  // drops them only when the scale changes.
  images_.clear();
  if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOWNORMAL);
  // The scroll offset of the earlier preview is kept, only limited to the new content.
  Relayout();
  InvalidateRect(hwnd_, nullptr, FALSE);
  SetForegroundWindow(hwnd_);
}

void Win32PreviewWindow::Close() {
  // Goes through WM_CLOSE, not straight to hiding, so that the size and zoom are saved.
  if (IsOpen()) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

int Win32PreviewWindow::NoteLineHeight() const {
  TEXTMETRICW tm{};
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  // The 6 is 3 pixels above and 3 below the text, matching the 3 at which Paint starts it: a font
  // height of 15 gives a line of 21.
  return tm.tmHeight + 6;
}

double Win32PreviewWindow::Scale() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return PreviewScale(zoom_, pages_, client.right, client.bottom - Top());
}

void Win32PreviewWindow::Relayout() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const double scale = Scale();
  // The images were drawn for the old scale. A resize that leaves the scale as it was keeps them.
  if (scale != scale_) images_.clear();
  scale_ = scale;
  places_ = PlacePages(pages_, scale_, client.right, contentWidth_, contentHeight_);
  const int viewHeight = std::max(0, static_cast<int>(client.bottom) - Top());
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  // The range includes its last value, hence the 1 less. Content 1000 high in a view of 400 gives
  // a maximum of 999 and a page of 400, so the thumb stops at 600, the same limit ScrollTo works
  // out.
  info.nMax = std::max(0, contentHeight_ - 1);
  info.nPage = static_cast<UINT>(viewHeight);
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
  info.nMax = std::max(0, contentWidth_ - 1);
  info.nPage = static_cast<UINT>(client.right);
  SetScrollInfo(hwnd_, SB_HORZ, &info, TRUE);
  // Brings an offset that the new layout has put out of range back inside it, and asks for the
  // repaint.
  ScrollTo(scrollX_, scrollY_);
}

// Callers may overshoot. With content 1000 high and a view of 400, 1000 becomes 600 and -40
// becomes 0; content smaller than the view stays at 0.
void Win32PreviewWindow::ScrollTo(int x, int y) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int viewHeight = std::max(0, static_cast<int>(client.bottom) - Top());
  scrollX_ = std::clamp(x, 0, std::max(0, contentWidth_ - static_cast<int>(client.right)));
  scrollY_ = std::clamp(y, 0, std::max(0, contentHeight_ - viewHeight));
  SetScrollPos(hwnd_, SB_HORZ, scrollX_, TRUE);
  SetScrollPos(hwnd_, SB_VERT, scrollY_, TRUE);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32PreviewWindow::SetZoom(int zoom) {
  zoom_ = zoom;
  Relayout();
}

void Win32PreviewWindow::Paint(HDC dc, const RECT& dirty) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int top = Top();
  if (top > 0) {
    RECT line{0, 0, client.right, top};
    FillRect(dc, &line, GetSysColorBrush(COLOR_INFOBK));
    HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT text{6, 3, client.right - 6, top};
    const std::wstring wide = WideFromUtf8(note_);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
              DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  // The grey around the pages, then each page that shows.
  HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
  RECT area{0, top, client.right, client.bottom};
  FillRect(dc, &area, grey);
  DeleteObject(grey);
  const auto fonts = render::SystemFontCatalogue();
  for (size_t i = 0; i < places_.size(); ++i) {
    const PagePlace& place = places_[i];
    // From content to window coordinates: a page at 900 with the view scrolled by 600 and a note
    // line of 21 starts at 321.
    RECT page{place.x - scrollX_, place.y - scrollY_ + top, place.x - scrollX_ + place.width,
              place.y - scrollY_ + top + place.height};
    RECT shown{};
    // Pages outside the part to repaint, or scrolled wholly behind the note line, are skipped, and
    // no image is made for them.
    if (!IntersectRect(&shown, &page, &dirty) || page.bottom <= top) continue;
    auto found = images_.find(i);
    if (found == images_.end())
      found = images_.emplace(i, render::DrawPageImage(pages_[i], scale_ * 72, *fonts)).first;
    const render::PageImage& image = found->second;
    BITMAPINFO bitmap{};
    bitmap.bmiHeader.biSize = sizeof bitmap.bmiHeader;
    bitmap.bmiHeader.biWidth = image.width;
    bitmap.bmiHeader.biHeight = -image.height;  // top-down
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    bitmap.bmiHeader.biCompression = BI_RGB;
    // Keeps a page scrolled partly past the top from being painted over the note line; the
    // clipping is taken off again after each page.
    IntersectClipRect(dc, 0, top, client.right, client.bottom);
    StretchDIBits(dc, page.left, page.top, place.width, place.height, 0, 0, image.width,
                  image.height, image.pixels.data(), &bitmap, DIB_RGB_COLORS, SRCCOPY);
    SelectClipRgn(dc, nullptr);
  }
}

// False means the key was not used, and HandleMessage then passes it to the default handling.
bool Win32PreviewWindow::OnKey(WPARAM key) {
  const bool control = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_ESCAPE:
      Close();
      return true;
    case VK_NEXT:
    case VK_PRIOR:
      ScrollTo(scrollX_, NextPageTop(places_, scrollY_, key == VK_NEXT));
      return true;
    case VK_ADD:
    case VK_OEM_PLUS:
      if (!control) return false;
      // Steps from scale_, the scale on screen, and not from zoom_, which may be kPreviewFit.
      SetZoom(NextZoom(scale_, true));
      return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
      if (!control) return false;
      SetZoom(NextZoom(scale_, false));
      return true;
    case '0':
    case VK_NUMPAD0:
      if (!control) return false;
      SetZoom(kPreviewFit);
      return true;
    case VK_DOWN:
      ScrollTo(scrollX_, scrollY_ + 40);
      return true;
    case VK_UP:
      ScrollTo(scrollX_, scrollY_ - 40);
      return true;
    case VK_HOME:
      ScrollTo(0, 0);
      return true;
    case VK_END:
      // Deliberately too far; ScrollTo cuts it back to the last full view.
      ScrollTo(scrollX_, contentHeight_);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK Win32PreviewWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self =
        static_cast<Win32PreviewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    // Done at WM_NCCREATE because further messages arrive before CreateWindowExW returns, and
    // their handlers already use hwnd_. The few sent even earlier find no object and get the
    // default handling.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Win32PreviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->HandleMessage(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Win32PreviewWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc, ps.rcPaint);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased: Paint covers the whole client area, and erasing first
      // would flicker.
      return 1;
    case WM_SIZE:
      Relayout();
      return 0;
    case WM_KEYDOWN:
      if (OnKey(wp)) return 0;
      break;
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wp);
      if (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) {
        SetZoom(NextZoom(scale_, delta > 0));
      } else {
        // One notch is a delta of 120 and moves 120 pixels; a finer wheel reporting 40 moves 40.
        // Turning away from the user is positive and scrolls up, hence the minus.
        ScrollTo(scrollX_, scrollY_ - delta * 120 / WHEEL_DELTA);
      }
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vertical = msg == WM_VSCROLL;
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &info);
      int pos = info.nPos;
      // The codes for left and right have the same values as those for up and down, so one switch
      // serves both bars.
      switch (LOWORD(wp)) {
        case SB_LINEUP:
          pos -= 40;
          break;
        case SB_LINEDOWN:
          pos += 40;
          break;
        case SB_PAGEUP:
          pos -= static_cast<int>(info.nPage);
          break;
        case SB_PAGEDOWN:
          pos += static_cast<int>(info.nPage);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          // nTrackPos has the full 32 bits, while the position packed into the message has only 16
          // and would wrap on long content.
          pos = info.nTrackPos;
          break;
        default:
          break;
      }
      if (vertical) {
        ScrollTo(scrollX_, pos);
      } else {
        ScrollTo(pos, scrollY_);
      }
      return 0;
    }
    // Does not reach DefWindowProcW, which would destroy the window. The size is that of the whole
    // frame, as Create passes it to CreateWindowExW.
    case WM_CLOSE: {
      RECT frame{};
      GetWindowRect(hwnd_, &frame);
      WritePreviewState(section_,
                        PreviewState{frame.right - frame.left, frame.bottom - frame.top, zoom_});
      ShowWindow(hwnd_, SW_HIDE);
      if (owner_) SetForegroundWindow(owner_);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace rimbalo::win32
