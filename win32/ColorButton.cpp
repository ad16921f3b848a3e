#include "win32/ColorButton.h"

#include <commdlg.h>

#include <span>

#include "base/WideText.h"
#include "dialog/DialogTemplate.h"

namespace rimbalo::win32 {
namespace {

constexpr UINT kFirstColorCommand = 0x7000;
constexpr UINT kOtherCommand = 0x70FF;
constexpr int kSwatch = 18;

// The user's further colours, kept for the life of the program as the colour dialog does.
COLORREF g_customColors[16] = {};

}  // namespace

ColorButton::ColorButton(HWND button, const ColorButtonInit& init)
    : button_(button), columns_(init.columns), otherText_(WideFromUtf8(init.otherText)) {}

void ColorButton::SetColor(uint32_t color) {
  color_ = color & 0xFFFFFF;
  InvalidateRect(button_, nullptr, TRUE);
}

HMENU ColorButton::CreatePalette() const {
  // A menu fills its columns top to bottom: the colours go in column by column, so the
  // palette shows its rows as the dialog data lists them. The current colour is ticked.
  HMENU menu = CreatePopupMenu();
  const std::span<const uint32_t> palette = ColourPalette();
  const int count = static_cast<int>(palette.size());
  const int rows = (count + columns_ - 1) / columns_;
  for (int column = 0; column < columns_; ++column) {
    for (int row = 0; row < rows; ++row) {
      const int i = row * columns_ + column;
      if (i >= count) continue;
      UINT flags = MF_OWNERDRAW;
      if (column > 0 && row == 0) flags |= MF_MENUBREAK;
      if (palette[i] == color_) flags |= MF_CHECKED;
      AppendMenuW(menu, flags, kFirstColorCommand + i,
                  reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(palette[i])));
    }
  }
  AppendMenuW(menu, MF_STRING | MF_MENUBARBREAK, kOtherCommand, otherText_.c_str());
  return menu;
}

bool ColorButton::Choose() {
  HMENU menu = CreatePalette();
  RECT r{};
  GetWindowRect(button_, &r);
  const UINT chosen = TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, r.left,
      r.bottom, 0, GetParent(button_), nullptr);
  DestroyMenu(menu);
  const std::span<const uint32_t> palette = ColourPalette();
  if (chosen >= kFirstColorCommand && chosen < kFirstColorCommand + palette.size()) {
    SetColor(palette[chosen - kFirstColorCommand]);
    return true;
  }
  if (chosen != kOtherCommand) return false;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetParent(button_);
  cc.rgbResult = color_;
  cc.lpCustColors = g_customColors;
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
  SelectObject(item.hDC, oldPen);
  SelectObject(item.hDC, oldBrush);
  if (item.itemState & ODS_FOCUS) {
    RECT focus{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    DrawFocusRect(item.hDC, &focus);
  }
}

void MeasurePaletteItem(MEASUREITEMSTRUCT& item) {
  item.itemWidth = kSwatch;
  item.itemHeight = kSwatch + 4;
}

void DrawPaletteItem(const DRAWITEMSTRUCT& item) {
  RECT r = item.rcItem;
  FillRect(item.hDC, &r,
           GetSysColorBrush((item.itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_MENU));
  RECT swatch{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(item.itemData));
  FillRect(item.hDC, &swatch, brush);
  DeleteObject(brush);
  FrameRect(item.hDC, &swatch, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  if (item.itemState & ODS_CHECKED) {
    // The current colour, framed as the Qt palette frames its checked swatch.
    RECT mark{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FrameRect(item.hDC, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    InflateRect(&mark, -1, -1);
    FrameRect(item.hDC, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
}

}  // namespace rimbalo::win32
