#pragma once
#include <windows.h>

#include <string>

namespace rimbalo::win32 {

// The room `control` needs to show its whole text in its own font: the text's extent and
// what the control draws beside it (mark, edges, picture, title margins), edges included.
// Zero for a control that shows no text of its own.
struct TextRoomNeed {
  int width = 0;
  int height = 0;
};
TextRoomNeed RoomForText(HWND control);

// Lays `dialog` out for the face and the screen it got: where a face wider than the
// template's would cut a text, every control and the dialog widen by one factor (each keeps
// its place among the others); where the dialog with its frame is larger than its monitor's
// work area (a large scale on a small screen), its font, controls and itself shrink by one
// factor until it fits, and it is centred there. The smaller font is then the dialog's
// (WM_GETFONT answers with it) and goes with the dialog. The template's size is in dialog
// units.
void FitDialogToTextsAndScreen(HWND dialog, int templateWidth, int templateHeight);

// The height of a line of the font `window` draws in.
int LineHeight(HWND window);

// The text of `window`.
std::wstring WindowText(HWND window);

}  // namespace rimbalo::win32
