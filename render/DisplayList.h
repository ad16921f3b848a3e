#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A page as plain drawing primitives, in points from the page's top left corner (y grows
// downwards). Layout records pages once; any output (PDF, image) replays them, so layout
// never knows where it is drawn and tests read the list without pixels.

namespace rimbalo::render {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// 0xRRGGBB; alpha is never needed on a printed page.
using Rgb = uint32_t;

enum class Dash { Solid, Dot, Dash, DashDot, DashDotDot, LongDash, LongDashDot, SquareDot };

struct Stroke {
  Rgb colour = 0;
  double width = 0.75;  // points
  Dash dash = Dash::Solid;
  bool roundCaps = false;
  bool operator==(const Stroke&) const = default;
};

// A face as the template names it, resolved by the font catalogue when drawn and measured.
struct FontSpec {
  std::string face;  // the template's name, e.g. "ＭＳ Ｐゴシック"
  double size = 11;  // points
  bool bold = false;
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

// A filled rectangle.
struct FillRect {
  Rect rect;
  Rgb colour = 0;
};

// A straight line or an open polyline (chart series, borders, gridlines, axes).
struct Polyline {
  std::vector<Point> points;
  Stroke stroke;
};

// A closed shape, filled and/or outlined (markers, columns, legend keys).
struct Polygon {
  std::vector<Point> points;
  bool filled = true;
  Rgb fill = 0;
  bool outlined = false;
  Stroke outline;
};

// A circle (round markers).
struct Circle {
  Point centre;
  double radius = 0;
  bool filled = true;
  Rgb fill = 0;
  bool outlined = false;
  Stroke outline;
};

// One run of text in one font at a baseline; `x` is where its first character starts.
struct TextRun {
  std::string utf8;
  FontSpec font;
  Rgb colour = 0;
  double x = 0;
  double baseline = 0;
  bool underline = false;
  bool strike = false;
};

// Everything after it up to the matching PopClip is clipped to `rect`.
struct PushClip {
  Rect rect;
};
struct PopClip {};

using Item = std::variant<FillRect, Polyline, Polygon, Circle, TextRun, PushClip, PopClip>;

struct Page {
  double width = 0;   // points, as the paper and orientation give it
  double height = 0;  // points
  std::vector<Item> items;
};

}  // namespace rimbalo::render
