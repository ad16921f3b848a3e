#pragma once
#include <cstdint>
#include <span>

namespace rimbalo {

// What a control of a dialog template is.
enum class ControlKind {
  Label,
  ListView,
  Edit,
  MultiLineEdit,
  ImageButton,
  Radio,
  ComboBox,
  ProgressBar,
  ColorButton,
  GroupBox,
  Icon,
};

// Style flags of a control template.
enum ControlStyle : unsigned {
  kGroupStart = 1u << 0,  // starts a new exclusive radio group
  kBorder = 1u << 1,
  kReadOnly = 1u << 2,
  kFlat = 1u << 3,  // button without border
  kDefault = 1u << 4,
  kCenter = 1u << 5,
  kCenterVertical = 1u << 6,
  kSunken = 1u << 7,
  kVScroll = 1u << 8,
};

// Id of controls the code never looks up (labels, frames).
inline constexpr int kStaticId = -1;

// One control: id, kind, text and place in dialog units.
struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;
  unsigned style;
};

// Face of an image button.
enum class ButtonFace { k3D, kNoBorder };

// An image button's initialisation data: picture, its size, tooltip.
struct ImageButtonInit {
  int id;
  ButtonFace face;
  const char* image;  // resource name, e.g. "IDB_FOLDER32"
  int imageWidth, imageHeight;
  const char* tooltip;
};

// One entry of a combo box's initial item list.
struct ComboItemInit {
  int id;
  const char* text;
};

// A colour-picker button's options.
struct ColorButtonInit {
  int id;
  int columns;
  const char* otherText;
};

// A dialog template with its initialisation data. Sizes are dialog units.
struct DialogTemplate {
  int id;
  int width, height;
  const char* fontName;
  int pointSize;
  const char* caption;
  std::span<const ControlTemplate> controls;
  std::span<const ImageButtonInit> imageButtons;
  std::span<const ComboItemInit> comboItems;
  std::span<const ColorButtonInit> colorButtons;

  // The control template with `id`, or nullptr.
  const ControlTemplate* Find(int id) const;
  // The image button data for `id`, or nullptr.
  const ImageButtonInit* FindImageButton(int id) const;
};

// One item of a pop-up menu; command 0 is a separator.
struct MenuItemTemplate {
  int command;
  const char* text;
};

// Dialog 102, the main window's data (res/dialogs/main_dialog*.inc; core: MainDialog; views:
// CTovariDlg in Qt, Win32MainWindow).
const DialogTemplate& MainDialogTemplate();
// Dialog 100, the About window.
const DialogTemplate& AboutDialogTemplate();
// Dialog 137, the Help window.
const DialogTemplate& HelpDialogTemplate();
// Menu 336, the company list's pop-up.
std::span<const MenuItemTemplate> ListMenuTemplate();
// The colour buttons' palette as 0x00BBGGRR, row by row as the pop-up shows it; the same in
// both windows.
std::span<const uint32_t> ColourPalette();

}  // namespace rimbalo
