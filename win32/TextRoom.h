#pragma once
#include <windows.h>

#include <string>

namespace rimbalo::win32 {

// The width `control` needs to show its whole text in its own font: the text's extent and
// what the control draws beside it (mark, edges, picture, title margins). 0 for a control
// that shows no text of its own.
int WidthForText(HWND control);

// Where a face wider than the template's would cut a text, widens every control of `dialog`
// and the dialog itself by one factor, so each keeps its place relative to the others, and
// keeps the dialog centred where it stood. Returns the factor (1 when every text fits).
double WidenForTexts(HWND dialog);

// The text of `window`.
std::wstring WindowText(HWND window);

}  // namespace rimbalo::win32
