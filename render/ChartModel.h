#pragma once
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "render/DisplayList.h"

// A chart part read into what its layout needs: the chart kind, its series and their formats,
// axes, title, legend. Reading also decides whether the chart holds only what is drawn.

namespace rimbalo::render {

class ChartSource;

// A DrawingML colour before the theme resolves it, with its modifiers in order.
struct ColourSpec {
  std::optional<Rgb> rgb;                                 // srgbClr, sysClr's lastClr, prstClr
  std::string scheme;                                     // schemeClr's name when rgb is not given
  std::vector<std::pair<std::string, double>> modifiers;  // lumMod 0.75, tint 0.4, …
  Rgb Resolve(const ChartSource& source) const;
};

enum class FillKind { Automatic, None, Solid };
struct FillFormat {
  FillKind kind = FillKind::Automatic;
  ColourSpec colour;
};

struct LineFormat {
  FillKind kind = FillKind::Automatic;
  ColourSpec colour;
  std::optional<double> width;  // points
  std::optional<Dash> dash;
};

struct ShapeFormat {
  FillFormat fill;
  LineFormat line;
};

// Character properties as a text body gives them; unset ones are inherited.
struct TextFormat {
  std::optional<double> size;  // points
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<ColourSpec> colour;
  std::string latin;
  std::string eastAsian;
  // This format with every property `over` sets taken from it.
  TextFormat Over(const TextFormat& base) const;
};

struct TextRunModel {
  std::string text;
  TextFormat format;
};

struct RichText {
  std::vector<std::vector<TextRunModel>> paragraphs;
  TextFormat format;  // the body's default run properties
};

enum class MarkerSymbol {
  Automatic,
  None,
  Circle,
  Square,
  Triangle,
  Diamond,
  X,
  Star,
  Plus,
  Dot,
  Dash
};

struct MarkerModel {
  MarkerSymbol symbol = MarkerSymbol::Automatic;
  std::optional<double> size;  // points, 2–72
  ShapeFormat format;
};

// A rectangle in fractions of the chart (manualLayout with edge modes).
struct ManualLayout {
  bool inner = false;  // the plot area's inner rectangle, without tick labels
  double x = 0, y = 0, w = 0, h = 0;
  bool hasSize = false;
};

struct SeriesModel {
  int index = 0;
  int order = 0;
  std::string name;           // a literal name
  std::string nameReference;  // or a reference to it
  ShapeFormat format;
  MarkerModel marker;
  std::string categories;  // references
  std::string values;
  std::vector<std::string> categoryLiterals;
  std::vector<std::optional<double>> valueLiterals;
  bool literalValues = false;
};

enum class ChartKind { Line, Column, Bar };
enum class TickMark { None, In, Out, Cross };
enum class TickLabels { None, Low, High, NextTo };
enum class BlanksAs { Gap, Zero, Span };
enum class Crosses { AutoZero, Min, Max, At };

struct AxisModel {
  bool present = false;
  bool deleted = false;
  char position = 'b';  // b, l, t, r
  bool reversed = false;
  std::optional<double> min, max, majorUnit;
  std::string formatCode = "General";
  bool sourceLinked = false;
  bool hasFormat = false;
  TickLabels labels = TickLabels::NextTo;
  TickMark majorTicks = TickMark::Out;
  TickMark minorTicks = TickMark::None;
  bool majorGridlines = false;
  LineFormat gridlineFormat;
  LineFormat line;
  TextFormat text;
  Crosses crosses = Crosses::AutoZero;
  double crossesAt = 0;
  bool between = true;  // crossBetween: categories between ticks
};

struct LegendModel {
  bool present = false;
  char position = 'r';  // b, t, l, r, tr
  bool overlay = false;
  TextFormat text;
  std::optional<ManualLayout> layout;
};

struct TitleModel {
  bool present = false;
  RichText text;
  bool overlay = false;
  std::optional<ManualLayout> layout;
};

struct ChartModel {
  ChartKind kind = ChartKind::Line;
  bool lineMarkers = true;  // lineChart's c:marker: automatic markers shown
  bool varyColours = false;
  double gapWidth = 150;            // percent of a bar's width
  double overlap = 0;               // percent
  std::vector<SeriesModel> series;  // in plotting order
  AxisModel categoryAxis;
  AxisModel valueAxis;
  TitleModel title;
  LegendModel legend;
  BlanksAs blanks = BlanksAs::Zero;
  bool plotVisibleOnly = false;
  ShapeFormat chartArea;
  ShapeFormat plotArea;
  TextFormat text;  // the chart's own text properties, under every other
  std::optional<ManualLayout> plotLayout;
  int style = 2;
};

// Reads `chartSpace`; nullopt with `why` set when it holds something the layout does not draw.
std::optional<ChartModel> ReadChart(pugi::xml_node chartSpace, std::string* why);

}  // namespace rimbalo::render
