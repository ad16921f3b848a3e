/*
 * Turns palette indexes and 0xRRGGBB values into colours, and changes a colour's lightness.
 * Channel and FromChannels convert between packed bytes and fractions of 0..1, and WithLightness
 * works between the two: it unpacks, goes through HSL and packs again. Nothing is kept between
 * calls.
 */
#include "render/Colours.h"

#include <algorithm>
#include <cmath>

namespace rimbalo::render {

namespace {

// Eight colours to a row, so index 17 is 0x008000; indexes 8 to 15 repeat 0 to 7.
constexpr Rgb kPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

}  // namespace

double Channel(Rgb rgb, int shift) {
  return ((rgb >> shift) & 0xFF) / 255.0;
}

// Clamping before rounding keeps each channel within its own eight bits; 0.5 becomes 127.5 and
// rounds to 128.
Rgb FromChannels(double r, double g, double b) {
  const auto byte = [](double v) {
    return static_cast<Rgb>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

Rgb IndexedColour(int index) {
  return index >= 0 && index < 64 ? kPalette[index] : 0;
}

// Red 0xFF0000 with mod 0.5 and off 0.5: l goes from 0.5 to 0.75, q is 1 and p 0.5, giving
// 0xFF8080.
Rgb WithLightness(Rgb rgb, double mod, double off) {
  const double r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  double h = 0, s = 0, l = (high + low) / 2;
  if (high > low) {
    const double d = high - low;
    s = l > 0.5 ? d / (2 - high - low) : d / (high + low);
    if (high == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  l = std::clamp(l * mod + off, 0.0, 1.0);
  // A grey has no hue to rebuild, so all three channels are the new lightness.
  if (s == 0) return FromChannels(l, l, l);
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  const auto hue = [&](double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  return FromChannels(hue(h + 1.0 / 3), hue(h), hue(h - 1.0 / 3));
}

}  // namespace rimbalo::render
