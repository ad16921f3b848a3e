#pragma once
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

namespace rimbalo::win32 {

// The colour buttons' palette: a small window of its own under the button, the colours as
// swatches in a grid of `columns`, the current one marked, and the button for further
// colours across the grid's width below them, as a menu cannot lay it. A click, or the
// arrows and Enter, choose; Esc or a click elsewhere closes it.
class PalettePopup {
 public:
  enum class Outcome { Cancelled, Colour, Other };
  struct Result {
    Outcome outcome = Outcome::Cancelled;
    uint32_t colour = 0;  // with Outcome::Colour
  };

  // The window's class name and the ids of its children, which a caller may look up:
  // swatch i is kFirstSwatchId + i (its colour, 0x00BBGGRR, in GWLP_USERDATA), the further
  // colours button kOtherId. The one the arrows have reached is pushed (BM_GETSTATE); on
  // opening, the current colour.
  static constexpr const wchar_t* kClassName = L"RimbaloPalette";
  static constexpr int kFirstSwatchId = 100;
  static constexpr int kOtherId = 99;

  PalettePopup(HWND owner, std::span<const uint32_t> colours, int columns, std::wstring otherText,
               uint32_t current);
  PalettePopup(const PalettePopup&) = delete;
  PalettePopup& operator=(const PalettePopup&) = delete;

  // Shows the palette with its top left corner at `at` (screen pixels), kept on the work
  // area, and waits until a colour is chosen or the palette is closed.
  Result Run(POINT at);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void Create(POINT at);
  // Handles a key the palette owns; false to pass it on.
  bool OnKey(WPARAM key);
  void Focus(int index);  // a swatch, or the further colours button at colours_.size()
  int FocusedIndex() const;
  void Finish(Outcome outcome, uint32_t colour = 0);
  void DrawSwatch(const DRAWITEMSTRUCT& item) const;

  HWND owner_;
  std::span<const uint32_t> colours_;
  int columns_;
  std::wstring otherText_;
  uint32_t current_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  int selected_ = -1;   // a swatch, or colours_.size() for the further colours button
  int lastColumn_ = 0;  // where Up from the further colours button goes back to
  bool done_ = false;
  Result result_;
};

}  // namespace rimbalo::win32
