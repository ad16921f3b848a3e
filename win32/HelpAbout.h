#pragma once
#include <windows.h>

namespace rimbalo::win32 {

// The Help window (dialog 137), modal over `owner`: the user guide in a box filling it.
void ShowHelpDialog(HWND owner);
// The About window (dialog 100), modal over `owner`: name, icon and version history.
void ShowAboutDialog(HWND owner);

}  // namespace rimbalo::win32
