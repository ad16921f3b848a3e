/*
 * Keeps a button's colour and lets the user change it. Choose runs the palette at the button's
 * lower left corner, goes on to the common colour dialog if the user asks for it, and hands the
 * result to SetColor. SetColor stores it and invalidates the button, so the next Draw shows it.
 * The custom colours of the dialog are shared by all these buttons.
 */
#include "win32/ColorButton.h"

#include <commdlg.h>

#include "base/WideText.h"
#include "dialog/DialogTemplate.h"
#include "win32/PalettePopup.h"

namespace rimbalo::win32 {
namespace {

// The user's further colours, kept for the life of the program as the colour dialog does.
COLORREF g_customColors[16] = {};

}  // namespace

ColorButton::ColorButton(HWND button, const ColorButtonInit& init)
    : button_(button), columns_(init.columns), otherText_(WideFromUtf8(init.otherText)) {}

void ColorButton::SetColor(uint32_t color) {
  // A COLORREF uses the low 24 bits, so the top byte is dropped: 0x010000FF becomes 0x0000FF, pure
  // red.
  color_ = color & 0xFFFFFF;
  InvalidateRect(button_, nullptr, TRUE);
}

bool ColorButton::Choose() {
  RECT r{};
  GetWindowRect(button_, &r);
  PalettePopup palette(GetParent(button_), ColourPalette(), columns_, otherText_, color_);
  const PalettePopup::Result chosen = palette.Run({r.left, r.bottom});
  if (chosen.outcome == PalettePopup::Outcome::Colour) {
    SetColor(chosen.colour);
    return true;
  }
  if (chosen.outcome != PalettePopup::Outcome::Other) return false;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetParent(button_);
  cc.rgbResult = color_;
  cc.lpCustColors = g_customColors;
  // Without CC_RGBINIT the dialog would ignore rgbResult and not start from the present colour.
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorW(&cc)) return false;
  SetColor(cc.rgbResult);
  return true;
}

void ColorButton::Draw(const DRAWITEMSTRUCT& item) const {
  RECT r = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  // The colour, then the drop-down arrow that says a palette opens.
  const int arrow = 10;
  // On a button 50 wide at x = 0 the swatch runs from 4 to 36, and the arrow is centred at 41.
  RECT swatch{r.left + 4, r.top + 4, r.right - 4 - arrow, r.bottom - 4};
  HBRUSH brush = CreateSolidBrush(color_);
  FillRect(item.hDC, &swatch, brush);
  DeleteObject(brush);
  FrameRect(item.hDC, &swatch, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  const int cx = r.right - 4 - arrow / 2;
  const int cy = (r.top + r.bottom) / 2;
  POINT tri[3] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
  HGDIOBJ oldBrush = SelectObject(item.hDC, GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(BLACK_PEN));
  Polygon(item.hDC, tri, 3);
  // The device context belongs to the sender of WM_DRAWITEM, so its own pen and brush go back in.
  SelectObject(item.hDC, oldPen);
  SelectObject(item.hDC, oldBrush);
  if (item.itemState & ODS_FOCUS) {
    RECT focus{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    DrawFocusRect(item.hDC, &focus);
  }
}

}  // namespace rimbalo::win32
