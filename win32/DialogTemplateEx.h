#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "dialog/DialogTemplate.h"

namespace rimbalo::win32 {

// The window styles of a whole dialog; the controls' styles come from the template data.
struct DialogFrame {
  DWORD style;
  DWORD exStyle;
};

// Frames of the three dialogs as Windows shows them.
DialogFrame MainDialogFrame();
DialogFrame HelpDialogFrame();
DialogFrame AboutDialogFrame();

// An in-memory DLGTEMPLATEEX of `dialog`: its font, size and every control in template
// order, places in dialog units, so Windows itself lays the dialog out. Kept DWORD-aligned
// for DialogBoxIndirectParamW / CreateDialogIndirectParamW.
class DialogTemplateBytes {
 public:
  DialogTemplateBytes(const DialogTemplate& dialog, DialogFrame frame);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }
  size_t SizeInBytes() const { return words_.size() * sizeof(uint32_t); }

 private:
  std::vector<uint32_t> words_;  // uint32_t storage keeps the DWORD alignment
};

// The window class, style and extended style a control kind is created with.
struct ControlClass {
  const wchar_t* className;  // nullptr: the predefined atom below
  WORD atom;                 // 0x0080 button, 0x0081 edit, 0x0082 static, 0x0085 combo box
  DWORD style;
  DWORD exStyle;
};
ControlClass ClassOfControl(const ControlTemplate& control);

}  // namespace rimbalo::win32
