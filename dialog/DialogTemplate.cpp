#include "dialog/DialogTemplate.h"

#include "res/Ids.h"

namespace rimbalo {
namespace {

using enum ControlKind;
using enum ButtonFace;

// The dialogs' rows live in res/dialogs, one kind of row per file, each file's head naming
// the row's fields. Each macro below turns one row into its struct, so a table is just the
// array its file is included into.
//
// To add a control: add a RIMBALO_CONTROL row to its dialog's file, in tab order; its name
// becomes a constant in res/Ids.h (main_dialog::kName). An image button also needs a row
// in the dialog's _image_buttons file, a combo box its items, a colour button its options.
#define RIMBALO_CONTROL(id, name, kind, text, x, y, w, h, style) \
  ControlTemplate{id, kind, text, x, y, w, h, style},
#define RIMBALO_IMAGE_BUTTON(id, face, image, w, h, tooltip) \
  ImageButtonInit{id, face, image, w, h, tooltip},
#define RIMBALO_COMBO_ITEM(id, text) ComboItemInit{id, text},
#define RIMBALO_COLOR_BUTTON(id, columns, otherText) ColorButtonInit{id, columns, otherText},
#define RIMBALO_MENU_ITEM(command, name, text) MenuItemTemplate{command, text},
#define RIMBALO_PALETTE_COLOUR(r, g, b) uint32_t{(b) << 16 | (g) << 8 | (r)},

constexpr ControlTemplate kMainControls[] = {
#include "res/dialogs/main_dialog.inc"
};
constexpr ImageButtonInit kMainImageButtons[] = {
#include "res/dialogs/main_dialog_image_buttons.inc"
};
constexpr ComboItemInit kMainComboItems[] = {
#include "res/dialogs/main_dialog_combo_items.inc"
};
constexpr ColorButtonInit kMainColourButtons[] = {
#include "res/dialogs/main_dialog_colour_buttons.inc"
};
constexpr uint32_t kColourPalette[] = {
#include "res/dialogs/colour_palette.inc"
};

constexpr ControlTemplate kAboutControls[] = {
#include "res/dialogs/about_dialog.inc"
};
constexpr ImageButtonInit kAboutImageButtons[] = {
#include "res/dialogs/about_dialog_image_buttons.inc"
};

constexpr ControlTemplate kHelpControls[] = {
#include "res/dialogs/help_dialog.inc"
};

constexpr MenuItemTemplate kListMenu[] = {
#include "res/dialogs/list_menu.inc"
};

#undef RIMBALO_CONTROL
#undef RIMBALO_IMAGE_BUTTON
#undef RIMBALO_COMBO_ITEM
#undef RIMBALO_COLOR_BUTTON
#undef RIMBALO_MENU_ITEM
#undef RIMBALO_PALETTE_COLOUR

#define RIMBALO_DIALOG_TEXT(name, text) constexpr const char* k##name = text;
#include "res/dialogs/dialog_texts.inc"
#undef RIMBALO_DIALOG_TEXT

constexpr DialogTemplate kMain{.id = 102,
                               .width = 414,
                               .height = 253,
                               .fontName = kDialogFont,
                               .pointSize = 11,
                               .caption = "",
                               .controls = kMainControls,
                               .imageButtons = kMainImageButtons,
                               .comboItems = kMainComboItems,
                               .colorButtons = kMainColourButtons};
constexpr DialogTemplate kAbout{.id = 100,
                                .width = 322,
                                .height = 303,
                                .fontName = kDialogFont,
                                .pointSize = 10,
                                .caption = kAboutCaption,
                                .controls = kAboutControls,
                                .imageButtons = kAboutImageButtons,
                                .comboItems = {},
                                .colorButtons = {}};
constexpr DialogTemplate kHelp{.id = 137,
                               .width = 316,
                               .height = 183,
                               .fontName = kDialogFont,
                               .pointSize = 12,
                               .caption = kHelpCaption,
                               .controls = kHelpControls,
                               .imageButtons = {},
                               .comboItems = {},
                               .colorButtons = {}};

}  // namespace

const ControlTemplate* DialogTemplate::Find(int wanted) const {
  for (const ControlTemplate& c : controls) {
    if (c.id == wanted) return &c;
  }
  return nullptr;
}

const ImageButtonInit* DialogTemplate::FindImageButton(int wanted) const {
  for (const ImageButtonInit& b : imageButtons) {
    if (b.id == wanted) return &b;
  }
  return nullptr;
}

const DialogTemplate& MainDialogTemplate() {
  return kMain;
}
const DialogTemplate& AboutDialogTemplate() {
  return kAbout;
}
const DialogTemplate& HelpDialogTemplate() {
  return kHelp;
}
std::span<const MenuItemTemplate> ListMenuTemplate() {
  return kListMenu;
}

std::span<const uint32_t> ColourPalette() {
  return kColourPalette;
}

}  // namespace rimbalo
