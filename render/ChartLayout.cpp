/*
 * Turns a chart's XML into a flat list of drawing items (rectangles, polygons, lines, circles,
 * text runs) appended to the caller's vector in painting order, so whatever is pushed later lies
 * over what came before. LayoutChart reads the model and hands it to a Layout, whose Run does the
 * rest. ReadData first resolves cells into category labels and series points; the title, the
 * legend and the measured tick labels then each take room from the frame, and what remains becomes
 * the plot rectangle. Only after that rectangle is fixed can values and categories be mapped to
 * positions and drawn. Sizes from the model and the constants are in points and are multiplied by
 * the scale, while the frame is already in output units.
 */
#include "render/ChartLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "render/AxisScale.h"
#include "render/ChartModel.h"
#include "render/NumberFormat.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::render {

namespace {

// Distances of the automatic layout, in points at scale 1. Where the application's own
// placement is not known, they are the office suite's, measured on its printed pages of the
// stock template's charts (the pages the renderer is compared with).
constexpr double kSideShare = 0.02;        // chart edge to the plot area's side, of the width
constexpr double kEdgeMargin = 7.8;        // chart top or bottom to the plot without a title
constexpr double kTitleTop = 16.85;        // chart top to the title's text
constexpr double kTitleGap = 11.9;         // title to the top tick label
constexpr double kTickLength = 4.25;       // 1.5 mm
constexpr double kValueLabelGap = 7.6;     // value tick labels to the plot area
constexpr double kCategoryLabelGap = 5.9;  // tick marks to the category labels
constexpr double kLegendEdge = 3.6;        // a bottom legend's text to the chart's bottom
constexpr double kLegendGap = 18.3;        // category labels to a bottom legend
constexpr double kLineKeyGap = 2.5;        // a line's legend key to its text
constexpr double kSquareKeyGap = 0.55;     // a fill's legend key to its text
constexpr double kLineEntryGap = 6.4;      // one legend entry to the next, after a line's
constexpr double kSquareEntryGap = 8.7;    // and after a fill's
constexpr double kLineKeyEms = 5.04;       // a line's legend key, in font sizes
constexpr double kSquareKeyEms = 0.55;     // a fill's legend key
constexpr double kLineKeyRise = 0.51;      // a line's key above the text's baseline, in sizes
// In points, for a series line whose format gives no width; the legend's sample line uses it too,
// so both keep the same weight.
constexpr double kDefaultLineWidth = 2.25;
// The marker's full extent in points, not its radius; DrawMarker halves it.
constexpr double kDefaultMarkerSize = 5;
// Stands in for an automatic line colour on axes, gridlines and the chart area's border. Series
// lines use the series colour instead.
constexpr Rgb kAutomaticLineColour = 0x868686;

// The application's automatic markers for line series, in series order.
constexpr MarkerSymbol kAutomaticMarkers[] = {
    MarkerSymbol::Diamond, MarkerSymbol::Square, MarkerSymbol::Triangle,
    MarkerSymbol::X,       MarkerSymbol::Star,   MarkerSymbol::Circle,
    MarkerSymbol::Plus,    MarkerSymbol::Dot,    MarkerSymbol::Dash};

// Font and colour ready for drawing. The font size already includes the scale, so it must not be
// multiplied again.
struct ResolvedText {
  FontSpec font;
  Rgb colour = 0;
};

// With neither flag set the point is passed over and the line joins its neighbours, as for #N/A. A
// point with `breaks` set is not drawn itself; it only ends the run before it.
struct Point2 {
  bool present = false;  // drawn as a point
  bool breaks = false;   // ends the line (a blank shown as a gap)
  double value = 0;
};

// `model` points into the ChartModel, which has to outlive this. `position` is the index among all
// series of the model, hidden ones included, so hiding the second of three leaves the third at
// position 2 with its own colour and marker.
struct PlottedSeries {
  const SeriesModel* model = nullptr;
  int position = 0;  // colour and marker index
  std::string name;
  std::vector<Point2> points;  // by shown category
  Rgb colour = 0;
};

// True for empty text as well, so an empty string takes the Latin face in Text.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// Serves one chart and one call of Run: ReadData appends to `categories_` and `series_` without
// clearing them, so a second call would double the data. The model, source, fonts and output are
// held by reference and must outlive the object.
class Layout {
 public:
  Layout(const ChartModel& model, const ChartSource& source, const FontCatalogue& fonts,
         const Rect& frame, double scale, std::vector<Item>& out)
      : m_(model), source_(source), fonts_(fonts), frame_(frame), s_(scale), out_(out) {}

  void Run();

 private:
  ResolvedText Text(const TextFormat& format, std::string_view text, double defaultSize,
                    bool defaultBold) const;
  Rgb Colour(const ColourSpec& colour) const { return colour.Resolve(source_); }
  Rgb SeriesColour(int position) const;
  // Draws the edge of `rect` with `stroke`.
  void Outline(const Rect& rect, const Stroke& stroke) {
    Polygon border;
    border.points = {{rect.x, rect.y},
                     {rect.x + rect.width, rect.y},
                     {rect.x + rect.width, rect.y + rect.height},
                     {rect.x, rect.y + rect.height}};
    border.filled = false;
    border.outlined = true;
    border.outline = stroke;
    out_.push_back(std::move(border));
  }
  std::optional<Stroke> LineStroke(const LineFormat& line, std::optional<Rgb> automatic,
                                   double automaticWidth) const;
  std::string Formatted(std::string_view code, const xlsx::CellValue& value,
                        std::optional<Rgb>* colour = nullptr) const;
  void ReadData();
  void DrawText(const std::string& text, const ResolvedText& style, double x, double top);
  double TextHeight(const ResolvedText& style) const {
    const FontMetrics metrics = fonts_.Metrics(style.font);
    return metrics.ascent + metrics.descent;
  }
  void DrawMarker(MarkerSymbol symbol, Point centre, double size, std::optional<Rgb> fill,
                  std::optional<Stroke> outline);
  MarkerSymbol SeriesMarker(const PlottedSeries& series) const;
  void DrawLegend(double& bottomReserved, double& rightReserved, double& topReserved,
                  double& leftReserved, bool place, const Rect& area);

  const ChartModel& m_;
  const ChartSource& source_;
  const FontCatalogue& fonts_;
  // The chart's rectangle in output units; shares of its width or height are therefore not
  // multiplied by `s_`.
  Rect frame_;
  // Output units per point, applied to every distance that starts out in points.
  double s_;
  std::vector<Item>& out_;

  // Labels of the shown categories only, already formatted. Entry i belongs to `points[i]` of each
  // series, because ReadData filters both with the same list.
  std::vector<std::string> categories_;
  std::vector<PlottedSeries> series_;
  // The chart-wide text format, over which the title, legend and axis formats are laid.
  TextFormat base_;
};

// Text with non-ASCII bytes takes the East Asian face when one is given; other text takes the
// Latin face, and the East Asian one only if there is no Latin. An empty face, or one starting
// with '+' (a reference to a theme font), becomes the theme's minor font. `defaultSize` is in
// unscaled points, since the scale is applied here.
ResolvedText Layout::Text(const TextFormat& format, std::string_view text, double defaultSize,
                          bool defaultBold) const {
  ResolvedText out;
  const std::string& face = !IsAscii(text) && !format.eastAsian.empty() ? format.eastAsian
                            : !format.latin.empty()                     ? format.latin
                                                                        : format.eastAsian;
  out.font.face = face.empty() || face[0] == '+' ? source_.ThemeMinorFont() : face;
  out.font.size = format.size.value_or(defaultSize) * s_;
  out.font.bold = format.bold.value_or(defaultBold);
  out.font.italic = format.italic.value_or(false);
  out.colour = format.colour ? Colour(*format.colour) : source_.ThemeColour("tx1");
  return out;
}

// The accent changes with each position and the turn after every sixth. Position 7 gives 7 % 6 =
// 1, accent2, and 7 / 6 = 1, the turn {0.6, 0}, so accent2 with lumMod 0.6. From position 36 on
// the colours repeat.
Rgb Layout::SeriesColour(int position) const {
  static constexpr const char* kAccents[] = {"accent1", "accent2", "accent3",
                                             "accent4", "accent5", "accent6"};
  // After the six accents come darker, then lighter, turns of them.
  static constexpr std::pair<double, double> kTurns[] = {{1, 0},   {0.6, 0},   {0.8, 0.2},
                                                         {0.8, 0}, {0.6, 0.4}, {0.5, 0}};
  ColourSpec spec;
  spec.scheme = kAccents[position % 6];
  const auto [mod, off] = kTurns[(position / 6) % 6];
  // The neutral values 1 and 0 add no modifier, which leaves the first six series with the plain
  // accents.
  if (mod != 1) spec.modifiers.emplace_back("lumMod", mod);
  if (off != 0) spec.modifiers.emplace_back("lumOff", off);
  return Colour(spec);
}

// Returns nothing when no line is to be drawn, and callers skip the item then. That covers an
// explicit "none" and also an automatic line for which the caller passes no automatic colour; bar
// outlines rely on the latter to appear only when the model asks for them.
std::optional<Stroke> Layout::LineStroke(const LineFormat& line, std::optional<Rgb> automatic,
                                         double automaticWidth) const {
  if (line.kind == FillKind::None) return std::nullopt;
  if (line.kind == FillKind::Automatic && !automatic) return std::nullopt;
  Stroke stroke;
  stroke.colour = line.kind == FillKind::Solid ? Colour(line.colour) : *automatic;
  stroke.width = line.width.value_or(automaticWidth) * s_;
  stroke.dash = line.dash.value_or(Dash::Solid);
  return stroke;
}

// An empty code counts as General. `colour`, when asked for, is overwritten in every case and
// stays empty if the format sets no colour of its own.
std::string Layout::Formatted(std::string_view code, const xlsx::CellValue& value,
                              std::optional<Rgb>* colour) const {
  const FormattedValue shown = FormatValue(code.empty() ? "General" : code, value);
  if (colour) *colour = shown.colour;
  return shown.Text();
}

// Fills `categories_` and `series_` in three passes: read all cells, decide which series and
// categories stay, then build the output from those. The decision needs every series at once, as a
// category goes only if it is hidden in all of them or its own cell is hidden.
void Layout::ReadData() {
  // Categories: the first series that names them, else 1, 2, 3, …
  std::vector<xlsx::CellValue> categoryValues;
  // Stays empty for literal categories, which hiddenAt then treats as visible.
  std::vector<bool> categoryHidden;
  std::string categoryCode = "General";
  for (const SeriesModel& series : m_.series) {
    // Within one series a cell reference wins over literals, and the search ends at the first
    // series that has either; category lists of later series are not read.
    if (!series.categories.empty()) {
      categoryValues = source_.Values(series.categories, &categoryHidden);
      categoryCode = source_.FormatCode(series.categories);
      break;
    }
    if (!series.categoryLiterals.empty()) {
      for (const std::string& text : series.categoryLiterals)
        categoryValues.push_back(xlsx::CellValue::Text(text));
      break;
    }
  }
  // An axis format that is not linked to the source replaces the cells' own format code.
  if (m_.categoryAxis.hasFormat && !m_.categoryAxis.sourceLinked)
    categoryCode = m_.categoryAxis.formatCode;

  // `hidden` is indexed like `values` and stays empty for literal values, which have no cells to
  // hide.
  struct Raw {
    std::vector<xlsx::CellValue> values;
    std::vector<bool> hidden;
  };
  std::vector<Raw> raw;
  // Ends up as the longest of the category list and all value lists. Shorter lists are treated as
  // blank beyond their end, so no series loses points.
  size_t count = categoryValues.size();
  for (const SeriesModel& series : m_.series) {
    Raw r;
    if (series.literalValues) {
      for (const auto& v : series.valueLiterals)
        r.values.push_back(v ? xlsx::CellValue::Number(*v) : xlsx::CellValue::Empty());
    } else if (!series.values.empty()) {
      r.values = source_.Values(series.values, &r.hidden);
    }
    count = std::max(count, r.values.size());
    raw.push_back(std::move(r));
  }

  // Hidden rows and columns leave the chart when it plots visible cells only: a series
  // whose cells are all hidden, and a category whose cells are hidden in every series.
  const auto hiddenAt = [](const std::vector<bool>& hidden, size_t i) {
    // An index beyond the list counts as visible.
    return i < hidden.size() && hidden[i];
  };
  std::vector<bool> keepSeries(raw.size(), true);
  std::vector<bool> keepCategory(count, true);
  if (m_.plotVisibleOnly) {
    // The last test is needed because all_of is true for an empty list: without it a series of
    // literal values, which has no hidden flags, would be taken for wholly hidden and dropped.
    for (size_t s = 0; s < raw.size(); ++s)
      keepSeries[s] =
          raw[s].values.empty() ||
          !std::all_of(raw[s].hidden.begin(), raw[s].hidden.end(), [](bool h) { return h; }) ||
          raw[s].hidden.empty();
    for (size_t i = 0; i < count; ++i) {
      // `any` records that at least one series was looked at. `all` starts true, so with no series
      // left every category would otherwise count as hidden. Example: with two kept series, a row
      // hidden in both is dropped, and a row hidden in one stays.
      bool all = true, any = false;
      for (size_t s = 0; s < raw.size(); ++s) {
        if (!keepSeries[s]) continue;
        any = true;
        all = all && hiddenAt(raw[s].hidden, i);
      }
      keepCategory[i] = !(any && all) && !hiddenAt(categoryHidden, i);
    }
  }

  // Numbers take the category format and other values General. Without any category values the
  // labels are ordinals counted over the shown entries, so four rows with the second hidden read
  // 1, 2, 3 and leave no hole. If categories exist but are fewer than the values, the surplus
  // labels are empty.
  for (size_t i = 0; i < count; ++i) {
    if (!keepCategory[i]) continue;
    if (i < categoryValues.size())
      categories_.push_back(categoryValues[i].IsNumber()
                                ? Formatted(categoryCode, categoryValues[i])
                                : Formatted("General", categoryValues[i]));
    else
      categories_.push_back(categoryValues.empty() ? std::to_string(categories_.size() + 1)
                                                   : std::string());
  }

  for (size_t s = 0; s < raw.size(); ++s) {
    if (!keepSeries[s]) continue;
    const SeriesModel& model = m_.series[s];
    PlottedSeries series;
    series.model = &model;
    series.position = static_cast<int>(s);
    // A name reference wins over a literal name and only its first cell is used. If it yields no
    // cells the name stays empty; the numbered default name applies only to a series with neither
    // reference nor name.
    if (!model.nameReference.empty()) {
      const auto names = source_.Values(model.nameReference, nullptr);
      if (!names.empty()) series.name = Formatted("General", names[0]);
    } else {
      series.name = model.name.empty()
                        ? FormatString(msg::kChartSeriesName, {std::to_string(model.index + 1)})
                        : model.name;
    }
    const bool line = m_.kind == ChartKind::Line;
    // Uses the same filter as the category labels above. Changing one without the other would
    // shift points against their labels.
    for (size_t i = 0; i < count; ++i) {
      if (!keepCategory[i]) continue;
      Point2 point;
      const xlsx::CellValue value =
          i < raw[s].values.size() ? raw[s].values[i] : xlsx::CellValue::Empty();
      // Booleans are plotted through their numeric field, like numbers.
      if (value.IsNumber() || value.IsBoolean()) {
        point.present = true;
        point.value = value.number;
      } else if (value.IsError() && value.text == "#N/A") {
        // #N/A is left out of the line, which goes on to the next point.
      } else if (value.IsEmpty()) {
        // Zero plots the blank at 0, Gap ends the line, and any other setting leaves both flags
        // unset so that the line spans the blank. For 3, blank, 5: Zero draws a line through 3, 0,
        // 5; Gap leaves two single points and hence no line at all; otherwise 3 joins 5.
        if (m_.blanks == BlanksAs::Zero || !line) point.present = m_.blanks == BlanksAs::Zero;
        if (m_.blanks == BlanksAs::Gap) point.breaks = true;
      } else {
        // Texts and the other errors are plotted as zero.
        point.present = true;
      }
      series.points.push_back(point);
    }
    // The automatic colour holds unless the model gives a solid one, which is taken from the line
    // format in a line chart and from the fill in the other kinds. The legend key uses the result
    // too.
    series.colour = SeriesColour(series.position);
    if (model.format.line.kind == FillKind::Solid && line)
      series.colour = Colour(model.format.line.colour);
    else if (model.format.fill.kind == FillKind::Solid && !line)
      series.colour = Colour(model.format.fill.colour);
    series_.push_back(std::move(series));
  }
}

// `top` is the upper edge of the text, while a run is placed by its baseline, so the font's ascent
// is added. Empty text adds no item.
void Layout::DrawText(const std::string& text, const ResolvedText& style, double x, double top) {
  if (text.empty()) return;
  TextRun run;
  run.utf8 = text;
  run.font = style.font;
  run.colour = style.colour;
  run.x = x;
  run.baseline = top + fonts_.Metrics(style.font).ascent;
  out_.push_back(std::move(run));
}

// Only line charts have markers. A symbol set on the series holds even when the chart's
// `lineMarkers` is off; that switch governs automatic symbols alone. These go by position and wrap
// after nine, so position 9 is a Diamond again.
MarkerSymbol Layout::SeriesMarker(const PlottedSeries& series) const {
  if (m_.kind != ChartKind::Line) return MarkerSymbol::None;
  const MarkerSymbol symbol = series.model->marker.symbol;
  if (symbol != MarkerSymbol::Automatic) return symbol;
  if (!m_.lineMarkers) return MarkerSymbol::None;
  return kAutomaticMarkers[series.position % std::size(kAutomaticMarkers)];
}

// `size` is the full extent, already scaled, and `c` the centre. Closed shapes take both fill and
// outline; X, Plus and Star consist of strokes alone and go through `lines`. As y grows downwards,
// c.y - h is the top.
void Layout::DrawMarker(MarkerSymbol symbol, Point c, double size, std::optional<Rgb> fill,
                        std::optional<Stroke> outline) {
  const double h = size / 2;
  const auto polygon = [&](std::vector<Point> points) {
    Polygon shape;
    shape.points = std::move(points);
    shape.filled = fill.has_value();
    shape.fill = fill.value_or(0);
    shape.outlined = outline.has_value();
    if (outline) shape.outline = *outline;
    out_.push_back(std::move(shape));
  };
  const auto lines = [&](std::vector<std::pair<Point, Point>> segments) {
    // Stroke-only symbols have no area to fill, so without an outline they are drawn in the fill
    // colour, 0.75 points wide.
    Stroke stroke = outline.value_or(Stroke{fill.value_or(0), 0.75 * s_});
    for (const auto& [a, b] : segments) out_.push_back(Polyline{{a, b}, stroke});
  };
  switch (symbol) {
    case MarkerSymbol::Automatic:
    case MarkerSymbol::None:
      // The legend passes its symbol on without testing it, and depends on None drawing nothing
      // here.
      return;
    case MarkerSymbol::Circle:
    case MarkerSymbol::Dot: {
      Circle circle;
      circle.centre = c;
      // A Dot has 1/2.5 of the radius of a Circle: at size 5, h is 2.5 and the radii are 1 and
      // 2.5.
      circle.radius = symbol == MarkerSymbol::Dot ? h / 2.5 : h;
      circle.filled = fill.has_value();
      circle.fill = fill.value_or(0);
      circle.outlined = outline.has_value();
      if (outline) circle.outline = *outline;
      out_.push_back(std::move(circle));
      return;
    }
    case MarkerSymbol::Square:
      polygon({{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}});
      return;
    case MarkerSymbol::Triangle:
      polygon({{c.x, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}});
      return;
    case MarkerSymbol::Diamond:
      polygon({{c.x, c.y - h}, {c.x + h, c.y}, {c.x, c.y + h}, {c.x - h, c.y}});
      return;
    case MarkerSymbol::Dash:
      // Full width and a fifth of the height: size 5 gives a bar 5 wide and 1 high.
      polygon({{c.x - h, c.y - h / 5},
               {c.x + h, c.y - h / 5},
               {c.x + h, c.y + h / 5},
               {c.x - h, c.y + h / 5}});
      return;
    case MarkerSymbol::X:
      lines({{{c.x - h, c.y - h}, {c.x + h, c.y + h}}, {{c.x - h, c.y + h}, {c.x + h, c.y - h}}});
      return;
    case MarkerSymbol::Plus:
      lines({{{c.x - h, c.y}, {c.x + h, c.y}}, {{c.x, c.y - h}, {c.x, c.y + h}}});
      return;
    case MarkerSymbol::Star:
      lines({{{c.x - h, c.y - h}, {c.x + h, c.y + h}},
             {{c.x - h, c.y + h}, {c.x + h, c.y - h}},
             {{c.x, c.y - h}, {c.x, c.y + h}}});
      return;
  }
}

// `series` points into `series_`, which must not change while entries exist. Both widths are in
// output units.
struct LegendEntry {
  const PlottedSeries* series;
  ResolvedText style;
  double textWidth;
  double width;  // key, gap and text
};

// Works from the outside in. `top`, `bottom`, `left` and `right` begin at the frame's margins;
// title and legend move them inwards, and the tick labels are measured before the plot rectangle
// is cut from the rest. The order of these steps matters: a top legend, for one, is placed at the
// `top` the title has left.
void Layout::Run() {
  base_ = m_.text;
  ReadData();

  // Chart area.
  const Rgb white = source_.ThemeColour("bg1");
  // Only an explicit "none" leaves the area unpainted; fills other than solid get the theme's bg1.
  // It goes first so that all else lies over it.
  if (m_.chartArea.fill.kind != FillKind::None)
    out_.push_back(FillRect{frame_, m_.chartArea.fill.kind == FillKind::Solid
                                        ? Colour(m_.chartArea.fill.colour)
                                        : white});

  // A share of the frame, so no scale is applied: a frame 400 wide has 8 on either side.
  const double side = kSideShare * frame_.width;
  double top = frame_.y + kEdgeMargin * s_;
  double bottom = frame_.y + frame_.height - kEdgeMargin * s_;
  double left = frame_.x + side;
  double right = frame_.x + frame_.width - side;

  // Title, centred over the chart.
  if (m_.title.present) {
    const TextFormat titleBase = m_.title.text.format.Over(base_);
    const double defaultSize = m_.text.size ? *m_.text.size * 1.2 : 18;
    double y = frame_.y + kTitleTop * s_;
    if (m_.title.layout) y = frame_.y + m_.title.layout->y * frame_.height;
    for (const auto& paragraph : m_.title.text.paragraphs) {
      // The runs are measured before any is placed: centring needs the paragraph's whole width,
      // and the common baseline needs the greatest ascent, so that runs of different sizes line
      // up.
      std::vector<ResolvedText> styles;
      double width = 0, height = 0, ascent = 0;
      for (const TextRunModel& run : paragraph) {
        styles.push_back(Text(run.format.Over(titleBase), run.text, defaultSize, true));
        width += fonts_.TextWidth(styles.back().font, run.text);
        const FontMetrics metrics = fonts_.Metrics(styles.back().font);
        height = std::max(height, metrics.ascent + metrics.descent);
        ascent = std::max(ascent, metrics.ascent);
      }
      // An empty paragraph still takes the height of one line in the title's format.
      if (paragraph.empty()) height = TextHeight(Text(titleBase, "", defaultSize, true));
      double x = frame_.x + (frame_.width - width) / 2;
      // With a manual position each paragraph starts at the same x rather than being centred.
      if (m_.title.layout) x = frame_.x + m_.title.layout->x * frame_.width;
      for (size_t i = 0; i < paragraph.size(); ++i) {
        // Skips drawing only. `styles` holds an entry for empty runs too, which keeps its indices
        // in step with the paragraph's.
        if (!paragraph[i].text.empty()) {
          TextRun run;
          run.utf8 = paragraph[i].text;
          run.font = styles[i].font;
          run.colour = styles[i].colour;
          run.x = x;
          run.baseline = y + ascent;
          out_.push_back(std::move(run));
        }
        x += fonts_.TextWidth(styles[i].font, paragraph[i].text);
      }
      y += height;
    }
    if (!m_.title.overlay && !m_.title.layout) top = y + kTitleGap * s_;
  }

  // Legend: reserves its side of the chart.
  std::vector<LegendEntry> entries;
  const double entryGap = (m_.kind == ChartKind::Line ? kLineEntryGap : kSquareEntryGap) * s_;
  const bool showLegend = m_.legend.present && !series_.empty();
  const char legendPos = m_.legend.position;
  // Legends at the bottom or top run in rows across the chart; the other positions put one entry
  // on each row.
  const bool legendRow = legendPos == 'b' || legendPos == 't';
  double legendWidth = 0, legendHeight = 0, entryHeight = 0;
  // Indices into `entries`, taken after the reversal below, so the drawing loop needs no order of
  // its own.
  std::vector<std::vector<size_t>> legendRows;
  if (showLegend) {
    const TextFormat legendFormat = m_.legend.text.Over(base_);
    const double keyGap = (m_.kind == ChartKind::Line ? kLineKeyGap : kSquareKeyGap) * s_;
    for (const PlottedSeries& series : series_) {
      LegendEntry entry{&series, Text(legendFormat, series.name, 10, false), 0, 0};
      entry.textWidth = fonts_.TextWidth(entry.style.font, series.name);
      const double key =
          (m_.kind == ChartKind::Line ? kLineKeyEms : kSquareKeyEms) * entry.style.font.size;
      // Has to match the key width and gap the drawing loop computes again at the end of Run;
      // otherwise the entries would overlap or stand off centre. A line entry of size 10 with text
      // 40 wide at scale 1 is 50.4 + 2.5 + 40 = 92.9.
      entry.width = key + keyGap + entry.textWidth;
      entryHeight = std::max(entryHeight, TextHeight(entry.style));
      entries.push_back(entry);
    }
    // A vertical legend lists the bars of a bar chart as they stand, the last on top.
    if (!legendRow && m_.kind == ChartKind::Bar) std::reverse(entries.begin(), entries.end());
    const double available = frame_.width - 2 * side;
    if (legendRow) {
      double rowWidth = 0;
      legendRows.emplace_back();
      for (size_t i = 0; i < entries.size(); ++i) {
        const double add = (legendRows.back().empty() ? 0 : entryGap) + entries[i].width;
        // Greedy wrapping. With 300 available, a gap of 8.7 and widths 120, 100 and 90, the first
        // two make 228.7; the third would bring 327.4 and opens a new row. The test for an empty
        // row lets an entry wider than the chart stand on its own row instead of leaving an empty
        // one before it.
        if (!legendRows.back().empty() && rowWidth + add > available) {
          legendRows.emplace_back();
          rowWidth = 0;
          legendRows.back().push_back(i);
          rowWidth = entries[i].width;
        } else {
          legendRows.back().push_back(i);
          rowWidth += add;
        }
        legendWidth = std::max(legendWidth, rowWidth);
      }
      legendHeight = entryHeight * legendRows.size();
    } else {
      for (size_t i = 0; i < entries.size(); ++i) {
        legendRows.push_back({i});
        legendWidth = std::max(legendWidth, entries[i].width);
      }
      legendHeight = entryHeight * entries.size();
    }
  }
  Rect legendBox;
  if (showLegend) {
    legendBox.width = legendWidth;
    legendBox.height = legendHeight;
    // Rows at the bottom are anchored to the chart's lower edge, so more rows grow upwards. 'R' is
    // the right side level with `top`; the default is the right side, centred on the frame's full
    // height.
    switch (legendPos) {
      case 'b':
        legendBox.x = frame_.x + (frame_.width - legendWidth) / 2;
        legendBox.y = frame_.y + frame_.height - kLegendEdge * s_ - legendHeight;
        break;
      case 't':
        legendBox.x = frame_.x + (frame_.width - legendWidth) / 2;
        legendBox.y = top;
        break;
      case 'l':
        legendBox.x = frame_.x + side;
        legendBox.y = frame_.y + (frame_.height - legendHeight) / 2;
        break;
      case 'R':
        legendBox.x = frame_.x + frame_.width - side - legendWidth;
        legendBox.y = top;
        break;
      default:
        legendBox.x = frame_.x + frame_.width - side - legendWidth;
        legendBox.y = frame_.y + (frame_.height - legendHeight) / 2;
        break;
    }
    // A manual layout moves the box only; its size remains the measured one.
    if (m_.legend.layout) {
      legendBox.x = frame_.x + m_.legend.layout->x * frame_.width;
      legendBox.y = frame_.y + m_.legend.layout->y * frame_.height;
    }
    // An overlaid or manually placed legend takes no room from the plot. 'R' falls under the
    // default case and reserves a strip on the right, not at the top. For a bottom legend in a
    // frame 300 high with one row of 12, the box starts at 284.4 and `bottom` becomes 266.1.
    if (!m_.legend.overlay && !m_.legend.layout) {
      switch (legendPos) {
        case 'b':
          bottom = legendBox.y - kLegendGap * s_;
          break;
        case 't':
          top = legendBox.y + legendHeight + kTitleGap * s_;
          break;
        case 'l':
          left = legendBox.x + legendWidth + side;
          break;
        default:
          right = legendBox.x - side;
          break;
      }
    }
  }

  // The value scale and its labels.
  const bool horizontal = m_.kind == ChartKind::Bar;  // values run left to right
  const AxisModel& valueAxis = m_.valueAxis;
  const AxisModel& categoryAxis = m_.categoryAxis;
  // The first drawn point sets both ends, so 0 is not forced into the range. Without any drawn
  // point both remain 0.
  double low = 0, high = 0;
  bool any = false;
  for (const PlottedSeries& series : series_)
    for (const Point2& point : series.points)
      if (point.present) {
        low = any ? std::min(low, point.value) : point.value;
        high = any ? std::max(high, point.value) : point.value;
        any = true;
      }
  const AxisScale scale =
      AutomaticScale(low, high, {valueAxis.min, valueAxis.max, valueAxis.majorUnit});
  const std::vector<double> ticks = MajorTicks(scale);
  std::string valueCode = valueAxis.formatCode;
  // An axis that has no format or is linked to the source shows its figures as the first shown
  // series' cells do. If that series has literal values there are no cells to ask, and the axis's
  // own code stays.
  if ((!valueAxis.hasFormat || valueAxis.sourceLinked) && !series_.empty() &&
      !series_[0].model->values.empty())
    valueCode = source_.FormatCode(series_[0].model->values);
  const TextFormat valueFormat = valueAxis.text.Over(base_);
  const TextFormat categoryFormat = categoryAxis.text.Over(base_);
  struct Label {
    std::string text;
    ResolvedText style;
    double width;
  };
  std::vector<Label> valueLabels;
  double valueLabelWidth = 0, valueLabelHeight = 0, valueLabelAscent = 0;
  const bool showValueLabels = !valueAxis.deleted && valueAxis.labels != TickLabels::None;
  if (showValueLabels)
    for (double tick : ticks) {
      std::optional<Rgb> colour;
      Label label;
      label.text = Formatted(valueCode, xlsx::CellValue::Number(tick), &colour);
      label.style = Text(valueFormat, label.text, 10, false);
      // A colour set by the number format, such as red for negatives, wins over the axis text
      // colour.
      if (colour) label.style.colour = *colour;
      label.width = fonts_.TextWidth(label.style.font, label.text);
      valueLabelWidth = std::max(valueLabelWidth, label.width);
      valueLabelHeight = std::max(valueLabelHeight, TextHeight(label.style));
      valueLabelAscent = std::max(valueLabelAscent, fonts_.Metrics(label.style.font).ascent);
      valueLabels.push_back(std::move(label));
    }
  std::vector<Label> categoryLabels;
  double categoryLabelWidth = 0, categoryLabelHeight = 0;
  const bool showCategoryLabels = !categoryAxis.deleted && categoryAxis.labels != TickLabels::None;
  if (showCategoryLabels)
    for (const std::string& text : categories_) {
      Label label{text, Text(categoryFormat, text, 10, false), 0};
      label.width = fonts_.TextWidth(label.style.font, text);
      categoryLabelWidth = std::max(categoryLabelWidth, label.width);
      categoryLabelHeight = std::max(categoryLabelHeight, TextHeight(label.style));
      categoryLabels.push_back(std::move(label));
    }
  // A deleted axis has no stroke, and without a stroke neither line nor tick marks are drawn.
  const auto axisStroke = [&](const AxisModel& axis) {
    return axis.deleted ? std::nullopt : LineStroke(axis.line, kAutomaticLineColour, 0.75);
  };
  const std::optional<Stroke> valueLine = axisStroke(valueAxis);
  const std::optional<Stroke> categoryLine = axisStroke(categoryAxis);
  // Only marks that stick out of the plot push the labels away; inward marks need no room.
  const auto outside = [](TickMark mark, const std::optional<Stroke>& line) {
    return line && (mark == TickMark::Out || mark == TickMark::Cross);
  };
  const double categoryTickOut =
      outside(categoryAxis.majorTicks, categoryLine) ? kTickLength * s_ : 0;
  const double valueTickOut = outside(valueAxis.majorTicks, valueLine) ? kTickLength * s_ : 0;

  // The plot area's inner rectangle: what the axes bound.
  Rect plot;
  if (!horizontal) {
    // The same expression places the labels later on, so both must change together. With the
    // present constants the gap of 7.6 exceeds the tick's 4.25 + 1.4 = 5.65, so labels 20 wide
    // reserve 27.6 at scale 1, with or without tick marks.
    const double valueRoom =
        showValueLabels ? valueLabelWidth + std::max(kValueLabelGap * s_, valueTickOut + 1.4 * s_)
                        : valueTickOut;
    // Tick, gap and text are stacked below the plot: 4.25 + 5.9 + 12 = 22.15 for labels 12 high.
    const double categoryRoom = showCategoryLabels
                                    ? categoryTickOut + kCategoryLabelGap * s_ + categoryLabelHeight
                                    : categoryTickOut;
    // The line after this one lowers the plot by half a figure's height, because the label of a
    // tick at the plot's upper edge rises that far above it. With an ascent of 9 the plot starts
    // 4.5 below `top`, and that label's text begins at `top` exactly.
    plot.x = left + valueRoom;
    // Figures are centred on their ticks by their height above the baseline.
    plot.y = top + (showValueLabels ? valueLabelAscent / 2 : 0);
    plot.width = right - plot.x;
    plot.height = bottom - categoryRoom - plot.y;
  } else {
    // With bars the axes change places: category labels stand to the left and need their width,
    // value labels lie below and need their height.
    const double categoryRoom =
        showCategoryLabels
            ? categoryLabelWidth + std::max(kValueLabelGap * s_, categoryTickOut + 1.4 * s_)
            : categoryTickOut;
    const double valueRoom =
        showValueLabels ? valueTickOut + kCategoryLabelGap * s_ + valueLabelHeight : valueTickOut;
    // The last value label is centred on its tick, so half of it would stick out on the right when
    // that tick lies at the plot's edge.
    const double halfLabel = valueLabels.empty() ? 0 : valueLabels.back().width / 2;
    plot.x = left + categoryRoom;
    plot.y = top;
    plot.width = right - halfLabel - plot.x;
    plot.height = bottom - valueRoom - plot.y;
  }
  // A manual layout counts only if it has a size; a position alone is ignored and the automatic
  // rectangle stays.
  if (m_.plotLayout && m_.plotLayout->hasSize) {
    Rect manual{frame_.x + m_.plotLayout->x * frame_.width,
                frame_.y + m_.plotLayout->y * frame_.height, m_.plotLayout->w * frame_.width,
                m_.plotLayout->h * frame_.height};
    if (!m_.plotLayout->inner) {
      // The outer rectangle holds the tick labels too.
      const double dx = plot.x - left, dy = (top + (bottom - top)) - (plot.y + plot.height);
      // The room for labels is taken over from the automatic rectangle, which is why that one is
      // computed first even when a manual one replaces it. An outer rectangle of 300 by 200 with
      // 27.6 on the left, 22.15 below and 4.5 above leaves 272.4 by 173.35.
      manual.x += dx;
      manual.width -= dx;
      manual.height -= dy;
      manual.y += plot.y - top;
      manual.height -= plot.y - top;
    }
    plot = manual;
  }
  // In a very small chart the labels can need more than there is; a minimum of 1 keeps sizes and
  // bands positive.
  plot.width = std::max(plot.width, 1.0);
  plot.height = std::max(plot.height, 1.0);

  // Plot area fill (none unless given).
  if (m_.plotArea.fill.kind == FillKind::Solid)
    out_.push_back(FillRect{plot, Colour(m_.plotArea.fill.colour)});

  // Divided by below, so the scale's maximum must lie above its minimum.
  const double span = scale.max - scale.min;
  // Values beyond the scale stop at the plot's edge. For a scale of 0 to 50 and a plot at y 10
  // with height 200, 20 gives f = 0.4 and y = 10 + 200 - 80 = 130; 70 is clamped to 50 and gives y
  // = 10.
  const auto valuePos = [&](double v) {
    const double f = (std::clamp(v, scale.min, scale.max) - scale.min) / span;
    return horizontal ? plot.x + f * plot.width : plot.y + plot.height - f * plot.height;
  };
  // At least 1, so that a chart without categories does not divide by zero.
  const size_t n = std::max<size_t>(categories_.size(), 1);
  // Bars need a band around each category in any case; only line charts may put their points on
  // the tick marks.
  const bool between = categoryAxis.between || m_.kind != ChartKind::Line;
  // Five categories over a width of 200 give bands of 40 with the first centre at 20, or, when
  // points sit on the ticks, steps of 50 from 0 to 200. The inner maximum covers a single
  // category, for which n - 1 would be 0.
  const double band =
      (horizontal ? plot.height : plot.width) / (between ? n : std::max<size_t>(n - 1, 1));
  // Centre of category i along the category axis (bottom to top for bars).
  const auto categoryPos = [&](double i) {
    const double offset = between ? (i + 0.5) * band : i * band;
    return horizontal ? plot.y + plot.height - offset : plot.x + offset;
  };
  // Where the category axis meets the values and where bars begin: zero if the scale contains it,
  // else the end nearest to zero. A scale of 20 to 80 gives 20, one of -50 to -10 gives -10.
  const double crossing = scale.min > 0 ? scale.min : scale.max < 0 ? scale.max : 0;

  // Gridlines.
  if (valueAxis.majorGridlines) {
    if (auto stroke = LineStroke(valueAxis.gridlineFormat, kAutomaticLineColour, 0.75))
      for (double tick : ticks) {
        const double p = valuePos(tick);
        out_.push_back(horizontal ? Polyline{{{p, plot.y}, {p, plot.y + plot.height}}, *stroke}
                                  : Polyline{{{plot.x, p}, {plot.x + plot.width, p}}, *stroke});
      }
  }
  if (categoryAxis.majorGridlines) {
    if (auto stroke = LineStroke(categoryAxis.gridlineFormat, kAutomaticLineColour, 0.75))
      for (size_t i = 0; i <= n; ++i) {
        const double offset = i * band;
        // Bands have n + 1 edges, but points on the ticks have only n positions; one more would
        // lie outside the plot.
        if (!between && i == n) break;
        out_.push_back(horizontal ? Polyline{{{plot.x, plot.y + plot.height - offset},
                                              {plot.x + plot.width, plot.y + plot.height - offset}},
                                             *stroke}
                                  : Polyline{{{plot.x + offset, plot.y},
                                              {plot.x + offset, plot.y + plot.height}},
                                             *stroke});
      }
  }
  // Plot area border, when given.
  if (auto stroke = LineStroke(m_.plotArea.line, std::nullopt, 0.75)) Outline(plot, *stroke);

  // Series.
  const size_t seriesCount = series_.size();
  if (m_.kind != ChartKind::Line && seriesCount > 0) {
    const double overlap = std::clamp(m_.overlap, -100.0, 100.0) / 100;
    const double gap = std::clamp(m_.gapWidth, 0.0, 500.0) / 100;
    // The band holds the bars, less what they overlap, plus a gap measured in bar widths. Two
    // series, no overlap and a gap of 150 % in a band of 40 give 40 / 3.5 = 11.43 per bar, a group
    // of 22.86 and 8.57 free on either side. At full overlap the divisor is 1 plus the gap, so the
    // clamped inputs cannot bring it to zero.
    const double bar = band / (seriesCount - (seriesCount - 1) * overlap + gap);
    const double group = bar * (seriesCount - (seriesCount - 1) * overlap);
    const double base = valuePos(crossing);
    for (size_t k = 0; k < seriesCount; ++k) {
      const PlottedSeries& series = series_[k];
      const ShapeFormat& format = series.model->format;
      const bool filled = format.fill.kind != FillKind::None;
      const std::optional<Stroke> outline = LineStroke(format.line, std::nullopt, 0.75);
      for (size_t i = 0; i < series.points.size(); ++i) {
        if (!series.points[i].present) continue;
        // Measured from the category axis's start, which for horizontal bars is the bottom. The
        // first series is therefore the lowest in its group, and this is the order the reversed
        // vertical legend follows.
        const double start = i * band + (band - group) / 2 + k * bar * (1 - overlap);
        // For values below the crossing this lies on the other side of `base`; the corners then
        // run the other way round, but the shape is the same.
        const double end = valuePos(series.points[i].value);
        Polygon shape;
        if (!horizontal) {
          const double x0 = plot.x + start, x1 = x0 + bar;
          shape.points = {{x0, base}, {x1, base}, {x1, end}, {x0, end}};
        } else {
          const double y0 = plot.y + plot.height - start, y1 = y0 - bar;
          shape.points = {{base, y0}, {end, y0}, {end, y1}, {base, y1}};
        }
        shape.filled = filled;
        shape.fill = series.colour;
        shape.outlined = outline.has_value();
        if (outline) shape.outline = *outline;
        // A bar with neither fill nor outline adds no item.
        if (shape.filled || shape.outlined) out_.push_back(std::move(shape));
      }
    }
  } else {
    for (const PlottedSeries& series : series_) {
      const SeriesModel& model = *series.model;
      // A series without a line is skipped here but still gets its markers in the loop after this
      // one.
      if (auto stroke = LineStroke(model.format.line, series.colour, kDefaultLineWidth)) {
        std::vector<Point> run;
        const auto flush = [&] {
          // A line needs two points, so a point alone between two gaps shows only by its marker,
          // if it has one.
          if (run.size() >= 2) out_.push_back(Polyline{run, *stroke});
          run.clear();
        };
        for (size_t i = 0; i < series.points.size(); ++i) {
          const Point2& point = series.points[i];
          // Tested before `present`, because a gap is not present itself and would be skipped
          // before it could end the run.
          if (point.breaks) flush();
          if (!point.present) continue;
          // Uses the index i, not the length of the run, so points after a skipped one stay over
          // their own category.
          run.push_back({categoryPos(static_cast<double>(i)), valuePos(point.value)});
        }
        flush();
      }
    }
    // Markers over every line.
    for (const PlottedSeries& series : series_) {
      const MarkerSymbol symbol = SeriesMarker(series);
      if (symbol == MarkerSymbol::None) continue;
      const MarkerModel& marker = series.model->marker;
      const double size = marker.size.value_or(kDefaultMarkerSize) * s_;
      const std::optional<Rgb> fill = marker.format.fill.kind == FillKind::None ? std::nullopt
                                      : marker.format.fill.kind == FillKind::Solid
                                          ? std::optional<Rgb>(Colour(marker.format.fill.colour))
                                          : std::optional<Rgb>(series.colour);
      const std::optional<Stroke> outline = LineStroke(marker.format.line, series.colour, 0.75);
      // Outside a fixed scale the marker is left out, whereas the line is drawn to the clamped
      // position at the plot's edge.
      for (size_t i = 0; i < series.points.size(); ++i)
        if (series.points[i].present && series.points[i].value >= scale.min &&
            series.points[i].value <= scale.max)
          DrawMarker(symbol,
                     {categoryPos(static_cast<double>(i)), valuePos(series.points[i].value)}, size,
                     fill, outline);
    }
  }

  // Axes over the series: the category axis where the values cross it, the value axis at
  // the first category's edge.
  const double crossPos = valuePos(crossing);
  if (categoryLine) {
    if (!horizontal)
      out_.push_back(
          Polyline{{{plot.x, crossPos}, {plot.x + plot.width, crossPos}}, *categoryLine});
    else
      out_.push_back(
          Polyline{{{crossPos, plot.y}, {crossPos, plot.y + plot.height}}, *categoryLine});
    // Inside the test for the axis line, because the marks share its stroke. Out has no inner
    // part, In no outer part, and Cross has both.
    if (categoryAxis.majorTicks != TickMark::None) {
      const double in = categoryAxis.majorTicks == TickMark::Out ? 0 : kTickLength * s_;
      const double outLen = categoryAxis.majorTicks == TickMark::In ? 0 : kTickLength * s_;
      // Marks stand at the edges of bands, one more than there are categories, or at the points
      // themselves.
      const size_t tickCount = between ? n + 1 : n;
      for (size_t i = 0; i < tickCount; ++i) {
        const double offset = i * band;
        if (!horizontal) {
          const double x = plot.x + offset;
          out_.push_back(Polyline{{{x, crossPos - in}, {x, crossPos + outLen}}, *categoryLine});
        } else {
          const double y = plot.y + plot.height - offset;
          out_.push_back(Polyline{{{crossPos + in, y}, {crossPos - outLen, y}}, *categoryLine});
        }
      }
    }
  }
  // Stands at the plot's left edge, or along its bottom for horizontal bars.
  if (valueLine) {
    if (!horizontal)
      out_.push_back(Polyline{{{plot.x, plot.y}, {plot.x, plot.y + plot.height}}, *valueLine});
    else
      out_.push_back(
          Polyline{{{plot.x, plot.y + plot.height}, {plot.x + plot.width, plot.y + plot.height}},
                   *valueLine});
    if (valueAxis.majorTicks != TickMark::None) {
      const double in = valueAxis.majorTicks == TickMark::Out ? 0 : kTickLength * s_;
      const double outLen = valueAxis.majorTicks == TickMark::In ? 0 : kTickLength * s_;
      for (double tick : ticks) {
        const double p = valuePos(tick);
        if (!horizontal)
          out_.push_back(Polyline{{{plot.x - outLen, p}, {plot.x + in, p}}, *valueLine});
        else
          out_.push_back(Polyline{
              {{p, plot.y + plot.height - in}, {p, plot.y + plot.height + outLen}}, *valueLine});
      }
    }
  }

  // Tick labels.
  for (size_t i = 0; i < valueLabels.size(); ++i) {
    const Label& label = valueLabels[i];
    // Labels were made one per tick in the same order, so they share the index. With labels
    // switched off the list is empty and nothing is drawn.
    const double p = valuePos(ticks[i]);
    if (!horizontal) {
      const double edge = plot.x - std::max(kValueLabelGap * s_, valueTickOut + 1.4 * s_);
      DrawText(label.text, label.style, edge - label.width,
               p - fonts_.Metrics(label.style.font).ascent / 2);
    } else {
      DrawText(label.text, label.style, p - label.width / 2,
               plot.y + plot.height + valueTickOut + kCategoryLabelGap * s_);
    }
  }
  // Category labels sit at the plot's low end or beside the axis line where it crosses.
  const double labelLine = categoryAxis.labels == TickLabels::Low
                               ? (horizontal ? plot.x : plot.y + plot.height)
                               : crossPos;
  // Unless labels are set to Low they follow the crossing: on a scale of -50 to 50 they stand
  // halfway up the plot, although room for them is still reserved outside it.
  for (size_t i = 0; i < categoryLabels.size(); ++i) {
    const Label& label = categoryLabels[i];
    const double c = categoryPos(static_cast<double>(i));
    const double height = TextHeight(label.style);
    if (!horizontal)
      DrawText(label.text, label.style, c - label.width / 2,
               labelLine + categoryTickOut + kCategoryLabelGap * s_);
    else
      DrawText(label.text, label.style,
               labelLine - std::max(kValueLabelGap * s_, categoryTickOut + 1.4 * s_) - label.width,
               c - height / 2);
  }

  // Legend entries.
  if (showLegend) {
    double y = legendBox.y;
    for (const auto& row : legendRows) {
      double rowWidth = 0;
      // The gap is added only once the row has some width, so it falls between entries and not
      // before the first.
      for (size_t i : row) rowWidth += entries[i].width + (rowWidth > 0 ? entryGap : 0);
      // Each row is centred by its own width, so a short last row stands in the middle. A manually
      // placed legend starts all its rows at the box's left edge instead.
      double x = legendRow ? frame_.x + (frame_.width - rowWidth) / 2 : legendBox.x;
      if (legendRow && m_.legend.layout) x = legendBox.x;
      for (size_t i : row) {
        const LegendEntry& entry = entries[i];
        const PlottedSeries& series = *entry.series;
        const double size = entry.style.font.size;
        // Entries may differ in font height, for example when one name takes another face, so each
        // is centred within the common row height.
        const double middle = y + entryHeight / 2;
        const double textTop = middle - TextHeight(entry.style) / 2;
        const double baseline = textTop + fonts_.Metrics(entry.style.font).ascent;
        double keyWidth = 0, keyGap = 0;
        if (m_.kind == ChartKind::Line) {
          keyWidth = kLineKeyEms * size;
          keyGap = kLineKeyGap * s_;
          // The line a little above the text's middle; a fill's square sits on the baseline.
          const double keyY = baseline - kLineKeyRise * size;
          // The sample follows the series' own stroke and is left out if the series has no line;
          // the marker is drawn either way.
          if (auto stroke = LineStroke(series.model->format.line, series.colour, kDefaultLineWidth))
            out_.push_back(Polyline{{{x, keyY}, {x + keyWidth, keyY}}, *stroke});
          const MarkerSymbol symbol = SeriesMarker(series);
          const MarkerModel& marker = series.model->marker;
          const std::optional<Rgb> fill =
              marker.format.fill.kind == FillKind::None ? std::nullopt
              : marker.format.fill.kind == FillKind::Solid
                  ? std::optional<Rgb>(Colour(marker.format.fill.colour))
                  : std::optional<Rgb>(series.colour);
          DrawMarker(symbol, {x + keyWidth / 2, keyY},
                     marker.size.value_or(kDefaultMarkerSize) * s_, fill,
                     LineStroke(marker.format.line, series.colour, 0.75));
        } else {
          keyWidth = kSquareKeyEms * size;
          keyGap = kSquareKeyGap * s_;
          const ShapeFormat& format = series.model->format;
          Polygon key;
          // A square of 0.55 font sizes with half its height above the baseline and half below: at
          // size 10 it is 5.5 wide and reaches 2.75 either way.
          key.points = {{x, baseline - keyWidth / 2},
                        {x + keyWidth, baseline - keyWidth / 2},
                        {x + keyWidth, baseline + keyWidth / 2},
                        {x, baseline + keyWidth / 2}};
          key.filled = format.fill.kind != FillKind::None;
          key.fill = series.colour;
          const auto outline = LineStroke(format.line, std::nullopt, 0.75);
          key.outlined = outline.has_value();
          if (outline) key.outline = *outline;
          out_.push_back(std::move(key));
        }
        DrawText(series.name, entry.style, x + keyWidth + keyGap, textTop);
        // Advances by the measured width, the same sum that wrapped and centred the row.
        x += entry.width + entryGap;
      }
      y += entryHeight;
    }
  }

  // Chart area border last, over everything at its edge.
  if (auto stroke = LineStroke(m_.chartArea.line, kAutomaticLineColour, 0.75))
    Outline(frame_, *stroke);
}

}  // namespace

// Reads the whole model and discards it. LayoutChart uses the same reader, so both judge a chart
// by the same rules; `why` is handed to that reader.
bool CanDrawChart(pugi::xml_node chartSpace, std::string* why) {
  return ReadChart(chartSpace, why).has_value();
}

// Appends to `out` and leaves what is already there. `frame` is in output units and `scale` is the
// number of those units per point. A chart that cannot be read adds nothing and is not reported,
// so a caller who needs the reason asks CanDrawChart.
void LayoutChart(pugi::xml_node chartSpace, const ChartSource& source, const FontCatalogue& fonts,
                 const Rect& frame, double scale, std::vector<Item>& out) {
  const std::optional<ChartModel> model = ReadChart(chartSpace, nullptr);
  if (!model) return;
  Layout(*model, source, fonts, frame, scale, out).Run();
}

}  // namespace rimbalo::render
