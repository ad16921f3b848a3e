#pragma once
#include <windows.h>

#include <span>

#include "dialog/DialogTemplate.h"

namespace rimbalo::win32 {

// Gives the dialog's image buttons their pictures, scaled to the window's DPI, and their
// tool tips; returns the tool tip window, owned by the dialog.
HWND SetupImageButtons(HWND dialog, std::span<const ImageButtonInit> buttons);

}  // namespace rimbalo::win32
