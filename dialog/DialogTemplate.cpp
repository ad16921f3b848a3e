#include "dialog/DialogTemplate.h"

namespace rimbalo {
namespace {

using enum ControlKind;
using enum ButtonFace;

#define RIMBALO_DIALOG(id, w, h, font, pt, caption)
#define RIMBALO_CONTROL(id, name, kind, text, x, y, w, h, style) \
  {id, kind, text, x, y, w, h, style},
#define RIMBALO_IMAGE_BUTTON(id, face, image, w, h, tip) {id, face, image, w, h, tip},
#define RIMBALO_COMBO_ITEM(id, text)
#define RIMBALO_COLOR_BUTTON(id, columns, other)

constexpr ControlTemplate kMainControls[] = {
#include "res/dialogs/main_dialog.inc"
};
constexpr ImageButtonInit kMainButtons[] = {
#include "res/dialogs/main_dialog_init.inc"
};
constexpr ControlTemplate kAboutControls[] = {
#include "res/dialogs/about_dialog.inc"
};
constexpr ImageButtonInit kAboutButtons[] = {
#include "res/dialogs/about_dialog_init.inc"
};
constexpr ControlTemplate kHelpControls[] = {
#include "res/dialogs/help_dialog.inc"
};

#undef RIMBALO_IMAGE_BUTTON
#undef RIMBALO_COMBO_ITEM
#undef RIMBALO_COLOR_BUTTON
#define RIMBALO_IMAGE_BUTTON(id, face, image, w, h, tip)
#define RIMBALO_COMBO_ITEM(id, text) {id, text},
#define RIMBALO_COLOR_BUTTON(id, columns, other)
constexpr ComboItemInit kMainComboItems[] = {
#include "res/dialogs/main_dialog_init.inc"
};
#undef RIMBALO_COMBO_ITEM
#undef RIMBALO_COLOR_BUTTON
#define RIMBALO_COMBO_ITEM(id, text)
#define RIMBALO_COLOR_BUTTON(id, columns, other) {id, columns, other},
constexpr ColorButtonInit kMainColorButtons[] = {
#include "res/dialogs/main_dialog_init.inc"
};

#undef RIMBALO_DIALOG
#undef RIMBALO_CONTROL
#define RIMBALO_CONTROL(id, name, kind, text, x, y, w, h, style)
#define RIMBALO_DIALOG(id, w, h, font, pt, caption) \
  DialogTemplate {                                  \
    id, w, h, font, pt, caption
const DialogTemplate kMain =
#include "res/dialogs/main_dialog.inc"
    , kMainControls, kMainButtons, kMainComboItems, kMainColorButtons
};
const DialogTemplate kAbout =
#include "res/dialogs/about_dialog.inc"
    , kAboutControls, kAboutButtons, {}, {
}
};
const DialogTemplate kHelp =
#include "res/dialogs/help_dialog.inc"
    , kHelpControls, {}, {}, {
}
}
;

#undef RIMBALO_DIALOG
#undef RIMBALO_CONTROL
#undef RIMBALO_IMAGE_BUTTON
#undef RIMBALO_COMBO_ITEM
#undef RIMBALO_COLOR_BUTTON

#define RIMBALO_MENU_ITEM(command, name, text) {command, text},
constexpr MenuItemTemplate kListMenu[] = {
#include "res/dialogs/list_menu.inc"
};
#undef RIMBALO_MENU_ITEM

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

}  // namespace rimbalo
