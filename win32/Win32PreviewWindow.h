#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "dialog/PreviewWindow.h"
#include "dialog/PreviewZoom.h"
#include "render/PageRenderer.h"
#include "settings/Profile.h"

namespace rimbalo::win32 {

// The preview window in Win32 (core: MainDialog through PreviewWindow; Qt view:
// QtPreviewWindow): a company's pages one under the other, fitted to the window until
// zoomed (Ctrl+wheel, Ctrl++, Ctrl+-, Ctrl+0), PageUp and PageDown from page to page, Esc
// closes. Its size and zoom are kept in `section` when it closes.
class Win32PreviewWindow : public PreviewWindow {
 public:
  Win32PreviewWindow(Profile& section, HWND owner);
  ~Win32PreviewWindow() override;
  Win32PreviewWindow(const Win32PreviewWindow&) = delete;
  Win32PreviewWindow& operator=(const Win32PreviewWindow&) = delete;

  bool IsOpen() const override;
  void Show(const std::string& title, const std::vector<render::Page>& pages,
            const std::string& note) override;
  void Close() override;

  // For tests: the window, what it shows and its zoom.
  HWND Handle() const { return hwnd_; }
  const std::vector<render::Page>& Pages() const { return pages_; }
  std::string Note() const { return note_; }
  int Zoom() const { return zoom_; }
  int ScrollY() const { return scrollY_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  void Create();
  // Lays the pages out again for the client area and the zoom, and sets the scroll bars.
  void Relayout();
  void Paint(HDC dc, const RECT& dirty);
  void ScrollTo(int x, int y);
  void SetZoom(int zoom);
  bool OnKey(WPARAM key);
  // The pixels' top: below the note's line when there is one.
  int Top() const { return top_; }
  // The height of the note's line in the window's font, with its margins.
  int NoteLineHeight() const;
  double Scale() const;

  Profile& section_;
  HWND owner_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<render::Page> pages_;
  std::string note_;
  int top_ = 0;
  int zoom_ = kPreviewFit;
  int scrollX_ = 0;
  int scrollY_ = 0;
  int contentWidth_ = 0;
  int contentHeight_ = 0;
  double scale_ = 0;
  std::vector<PagePlace> places_;
  std::map<size_t, render::PageImage> images_;  // at scale_
};

}  // namespace rimbalo::win32
