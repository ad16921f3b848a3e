#include "dialog/DialogTemplate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace rimbalo {
namespace {

// Quoted, with line breaks shown as \n so one row stays one line.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) out += *c == '\n' ? std::string("\\n") : std::string(1, *c);
  return out + "\"";
}

const char* KindName(ControlKind kind) {
  static const char* const names[] = {"Label",       "ListView", "Edit",     "MultiLineEdit",
                                      "ImageButton", "Radio",    "ComboBox", "ProgressBar",
                                      "ColorButton", "GroupBox", "Icon"};
  return names[static_cast<int>(kind)];
}

// Every value the windows build from, one row per control or item.
std::string Rows(const DialogTemplate& d) {
  std::ostringstream out;
  out << "dialog " << d.id << ' ' << d.width << 'x' << d.height << ' ' << Quoted(d.fontName) << ' '
      << d.pointSize << ' ' << Quoted(d.caption) << '\n';
  for (const ControlTemplate& c : d.controls)
    out << "control " << c.id << ' ' << KindName(c.kind) << ' ' << Quoted(c.text) << " at " << c.x
        << ',' << c.y << ' ' << c.width << 'x' << c.height << " style " << c.style << '\n';
  for (const ImageButtonInit& b : d.imageButtons)
    out << "image button " << b.id << (b.face == ButtonFace::k3D ? " 3D " : " no border ")
        << Quoted(b.image) << ' ' << b.imageWidth << 'x' << b.imageHeight << ' '
        << Quoted(b.tooltip) << '\n';
  for (const ComboItemInit& i : d.comboItems)
    out << "combo item " << i.id << ' ' << Quoted(i.text) << '\n';
  for (const ColorButtonInit& b : d.colorButtons)
    out << "colour button " << b.id << ' ' << b.columns << ' ' << Quoted(b.otherText) << '\n';
  return out.str();
}

std::string AllTemplates() {
  std::string text =
      Rows(MainDialogTemplate()) + Rows(AboutDialogTemplate()) + Rows(HelpDialogTemplate());
  for (const MenuItemTemplate& item : ListMenuTemplate())
    text += "menu item " + std::to_string(item.command) + ' ' + Quoted(item.text) + '\n';
  return text;
}

// The windows are built from these tables: a changed id, text, place or style is a changed
// window, so any change must show here first.
TEST(DialogTemplate, EveryControlAndItemIsAsRecorded) {
  std::ifstream file(RIMBALO_DIALOG_TEMPLATES_FILE, std::ios::binary);
  ASSERT_TRUE(file) << RIMBALO_DIALOG_TEMPLATES_FILE;
  std::stringstream built(AllTemplates());
  int row = 0;
  for (std::string recorded, now; std::getline(file, recorded);) {
    ++row;
    ASSERT_TRUE(std::getline(built, now)) << "row " << row << " is gone: " << recorded;
    EXPECT_EQ(now, recorded) << "row " << row;
  }
  for (std::string extra; std::getline(built, extra);) ADD_FAILURE() << "new row: " << extra;
}

}  // namespace
}  // namespace rimbalo
