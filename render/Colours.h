#pragma once
#include "render/DisplayList.h"

// Colours as a workbook's parts give them: the spreadsheet's default palette and the
// lightness changes of tints and of the drawing layer's luminance.

namespace rimbalo::render {

// The default palette's indexed colour `index` (0 to 63; [Color1] to [Color56] of number
// formats are 8 to 63); black outside it.
Rgb IndexedColour(int index);

// One channel of `rgb` (16 red, 8 green, 0 blue) as 0..1, and the colour of three.
double Channel(Rgb rgb, int shift);
Rgb FromChannels(double r, double g, double b);

// `rgb` with its HSL lightness l made l × `mod` + `off` (kept within 0..1): a tint, or the
// drawing layer's lumMod and lumOff.
Rgb WithLightness(Rgb rgb, double mod, double off);

}  // namespace rimbalo::render
