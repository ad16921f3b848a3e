#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "dialog/DialogTemplate.h"

namespace rimbalo::win32 {

// A colour-picker button: an owner-drawn push button showing its colour; a click opens a
// palette (PalettePopup) in the dialog data's columns, its button below the grid (the dialog
// data's text) opening the common colour dialog. No automatic entry.
class ColorButton {
 public:
  ColorButton() = default;
  ColorButton(HWND button, const ColorButtonInit& init);

  uint32_t Color() const { return color_; }
  void SetColor(uint32_t color);
  // Opens the palette under the button and takes the colour chosen; false when cancelled.
  bool Choose();
  // Paints the button (WM_DRAWITEM).
  void Draw(const DRAWITEMSTRUCT& item) const;
  HWND Handle() const { return button_; }

 private:
  HWND button_ = nullptr;
  int columns_ = 5;
  std::wstring otherText_;
  uint32_t color_ = 0;
};

}  // namespace rimbalo::win32
