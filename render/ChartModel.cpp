/*
 * Turns the XML of a chart part into a ChartModel, or turns the chart down with one message saying
 * what it cannot represent. ReadChart drives the work: it reads the settings on the root, then the
 * plot area with its series and axes, then legend and title, in that order because the title rules
 * look at the series already read. The readers share one Reasons object and mostly carry on after
 * a refusal, so a half-filled model can exist for a while, but ReadChart drops it if there is a
 * reason. Colours and cell references are kept symbolic; ColourSpec::Resolve later turns a colour
 * into RGB with the help of a ChartSource.
 */
#include "render/ChartModel.h"
#include "render/Colours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "render/ChartLayout.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::render {

namespace {

// DrawingML measures in EMU, 914400 to the inch; at 72 points to the inch that makes 12700. A line
// with w="9525" is 0.75 pt wide.
constexpr double kEmuPerPoint = 12700;

// Drops the namespace prefix, so "c:ser" and "ser" compare equal whatever prefix the producer
// chose. The view points into the node's own name and is good only while the document lives.
std::string_view LocalName(pugi::xml_node node) {
  std::string_view name = node.name();
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Gives the first matching element, or a null node. pugixml lets a null node be searched and read
// as empty, which is why callers nest Child calls without testing each step.
pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child) == name) return child;
  return {};
}

// A missing node, a missing attribute and an empty one all come back as "", so callers that must
// tell them apart test the node or attribute themselves.
std::string_view Val(pugi::xml_node node) {
  return node.attribute("val").value();
}

// CT_Boolean: a present element without val is true.
bool BoolVal(pugi::xml_node node, bool absent) {
  // `absent` answers for a missing element only; the missing attribute is handled separately
  // below. The two differ for flags that are off when left out but on when written bare.
  if (!node) return absent;
  const pugi::xml_attribute val = node.attribute("val");
  if (!val) return true;
  const std::string_view text = val.value();
  return text == "1" || text == "true";
}

// Accepts text only when strtod uses it up to the end and the result is finite: "12.5" gives 12.5,
// while "12pt", "" and "1e999" give nothing.
std::optional<double> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtod needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A missing element and an unreadable number look the same to the caller, which then picks its
// default with value_or or leaves the setting empty.
std::optional<double> NumberVal(pugi::xml_node node) {
  if (!node) return std::nullopt;
  return Number(Val(node));
}

// Collects the first reason a chart is not drawn; later ones are ignored.
struct Reasons {
  // Doubles as the flag: empty means nothing has refused the chart so far, so a message has to be
  // non-empty to count. Since the first one stays, the order of checks decides what the user is
  // told.
  std::string first;
  void Add(std::string why) {
    if (first.empty()) first = std::move(why);
  }
  bool Any() const { return !first.empty(); }
};

// Matches the exact spelling, case included. A name outside the table gives nothing, and
// ReadColour then refuses the chart instead of drawing a wrong colour.
std::optional<Rgb> PresetColour(std::string_view name) {
  static constexpr std::pair<const char*, Rgb> kColours[] = {
      {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},      {"green", 0x008000},
      {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"gray", 0x808080},     {"grey", 0x808080},
      {"orange", 0xFFA500}, {"silver", 0xC0C0C0}, {"darkGray", 0xA9A9A9}, {"lightGray", 0xD3D3D3}};
  for (const auto& [n, rgb] : kColours)
    if (name == n) return rgb;
  return std::nullopt;
}

// Takes exactly six hex digits in either case, without a leading sign. Each digit shifts the
// earlier ones up by four bits: "1A2B3C" grows 0x1, 0x1A, 0x1A2 and so on to 0x1A2B3C.
std::optional<Rgb> Hex(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  Rgb value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= c - '0';
    else if (c >= 'a' && c <= 'f')
      value |= c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      value |= c - 'A' + 10;
    else
      return std::nullopt;
  }
  return value;
}

// The colour child of a fill (srgbClr, schemeClr, …); false when there is none it knows.
bool ReadColour(pugi::xml_node fill, ColourSpec& out, Reasons& reasons) {
  // Stops at the first child of a known kind. Other children are skipped, and if none is known the
  // loop runs out and the chart is refused below.
  for (pugi::xml_node colour : fill.children()) {
    const std::string_view kind = LocalName(colour);
    if (kind == "srgbClr") {
      out.rgb = Hex(Val(colour));
    } else if (kind == "schemeClr") {
      // Only the name is stored, as the theme is not at hand here; Resolve looks it up later.
      out.scheme = Val(colour);
    } else if (kind == "sysClr") {
      out.rgb = Hex(colour.attribute("lastClr").value());
      // Without a usable lastClr the system colour is approximated: white for the window
      // background, black for the rest.
      if (!out.rgb) out.rgb = std::string_view(Val(colour)) == "window" ? 0xFFFFFF : 0x000000;
    } else if (kind == "prstClr") {
      out.rgb = PresetColour(Val(colour));
    } else {
      continue;
    }
    // A scheme colour legitimately has no rgb yet, so the colour counts as unread only when both
    // are missing.
    if (!out.rgb && out.scheme.empty()) {
      reasons.Add(FormatString(msg::kChartUnknownColour, {}));
      return false;
    }
    for (pugi::xml_node modifier : colour.children()) {
      const std::string_view name = LocalName(modifier);
      const auto value = NumberVal(modifier);
      if (!value) continue;
      if (name == "alpha") {
        // 100000 stands for fully opaque, so an alpha of that size changes nothing and is
        // accepted; a smaller one would need blending and refuses the chart.
        if (*value < 100000) reasons.Add(FormatString(msg::kChartTransparentColour, {}));
      } else if (name == "lumMod" || name == "lumOff" || name == "tint" || name == "shade") {
        // Kept in document order, because Resolve applies them one after another and the result
        // depends on it. Values are in thousandths of a percent: 75000 is stored as 0.75.
        out.modifiers.emplace_back(std::string(name), *value / 100000);
      } else {
        reasons.Add(FormatString(msg::kChartModifiedColour, {std::string(name)}));
      }
    }
    return true;
  }
  reasons.Add(FormatString(msg::kChartUnknownColour, {}));
  return false;
}

// Several DrawingML names share one pattern, such as "dash" and "sysDash". An unlisted name gives
// nothing, which ReadLine reports as a refusal.
std::optional<Dash> PresetDash(std::string_view name) {
  if (name == "solid") return Dash::Solid;
  if (name == "dot") return Dash::Dot;
  if (name == "sysDot") return Dash::SquareDot;
  if (name == "dash" || name == "sysDash") return Dash::Dash;
  if (name == "lgDash") return Dash::LongDash;
  if (name == "dashDot" || name == "sysDashDot") return Dash::DashDot;
  if (name == "lgDashDot") return Dash::LongDashDot;
  if (name == "lgDashDotDot" || name == "sysDashDotDot") return Dash::DashDotDot;
  return std::nullopt;
}

// Changes only what the element spells out, so a missing `ln`, or one without a width or fill,
// leaves those fields as the caller set them.
void ReadLine(pugi::xml_node ln, LineFormat& out, Reasons& reasons) {
  if (!ln) return;
  if (const auto width = Number(ln.attribute("w").value())) out.width = *width / kEmuPerPoint;
  for (pugi::xml_node child : ln.children()) {
    const std::string_view name = LocalName(child);
    if (name == "noFill") {
      out.kind = FillKind::None;
    } else if (name == "solidFill") {
      // The kind turns Solid only after the colour was read, so a solid line has a colour to
      // resolve.
      if (ReadColour(child, out.colour, reasons)) out.kind = FillKind::Solid;
    } else if (name == "gradFill" || name == "pattFill") {
      reasons.Add(FormatString(msg::kChartPatternLine, {}));
    } else if (name == "prstDash") {
      out.dash = PresetDash(Val(child));
      if (!out.dash) reasons.Add(FormatString(msg::kChartDashedLine, {std::string(Val(child))}));
    } else if (name == "custDash") {
      reasons.Add(FormatString(msg::kChartOwnDashes, {}));
    } else if (name == "headEnd" || name == "tailEnd") {
      const std::string_view type = child.attribute("type").value();
      if (!type.empty() && type != "none") reasons.Add(FormatString(msg::kChartArrowHeads, {}));
    }
  }
}

// Fills in only what is written; with a null spPr the format keeps its initial state, which lets
// callers pass Child(..., "spPr") unchecked. Unsupported fills and effects are refused here for
// areas, series, markers, gridlines and frames alike.
void ReadShape(pugi::xml_node spPr, ShapeFormat& out, Reasons& reasons) {
  if (!spPr) return;
  for (pugi::xml_node child : spPr.children()) {
    const std::string_view name = LocalName(child);
    if (name == "noFill") {
      out.fill.kind = FillKind::None;
    } else if (name == "solidFill") {
      if (ReadColour(child, out.fill.colour, reasons)) out.fill.kind = FillKind::Solid;
    } else if (name == "gradFill") {
      reasons.Add(FormatString(msg::kChartGradientFill, {}));
    } else if (name == "blipFill") {
      reasons.Add(FormatString(msg::kChartPictureFill, {}));
    } else if (name == "pattFill") {
      reasons.Add(FormatString(msg::kChartPatternFill, {}));
    } else if (name == "ln") {
      ReadLine(child, out.line, reasons);
    } else if (name == "effectLst") {
      // An empty effect list means "no effects" and is harmless; only one with content refuses the
      // chart.
      if (child.first_child()) reasons.Add(FormatString(msg::kChartShadowOrGlow, {}));
    } else if (name == "scene3d" || name == "sp3d") {
      reasons.Add(FormatString(msg::kChartEffect3D, {}));
    }
  }
}

// Overwrites just the properties present in `rPr`. ReadTextBody relies on this: it hands in a run
// already filled with the paragraph's defaults, and what the run leaves out is inherited.
void ReadRunProperties(pugi::xml_node rPr, TextFormat& out, Reasons& reasons) {
  if (!rPr) return;
  // Sizes are in hundredths of a point: sz="1400" gives 14.
  if (const auto size = Number(rPr.attribute("sz").value())) out.size = *size / 100;
  if (auto b = rPr.attribute("b")) out.bold = b.as_bool();
  if (auto i = rPr.attribute("i")) out.italic = i.as_bool();
  const std::string_view baseline = rPr.attribute("baseline").value();
  if (!baseline.empty() && baseline != "0") reasons.Add(FormatString(msg::kChartSuperscript, {}));
  for (pugi::xml_node child : rPr.children()) {
    const std::string_view name = LocalName(child);
    if (name == "solidFill") {
      // Read into a fresh spec so that a run's colour replaces an inherited one whole; reading
      // into the inherited spec would add the new modifiers to the old ones.
      ColourSpec colour;
      if (ReadColour(child, colour, reasons)) out.colour = colour;
    } else if (name == "latin") {
      out.latin = child.attribute("typeface").value();
    } else if (name == "ea") {
      out.eastAsian = child.attribute("typeface").value();
    } else if (name == "gradFill" || name == "effectLst") {
      if (name == "gradFill" || child.first_child())
        reasons.Add(FormatString(msg::kChartTextEffects, {}));
    }
  }
}

void ReadBodyProperties(pugi::xml_node bodyPr, Reasons& reasons) {
  if (!bodyPr) return;
  const std::string_view rot = bodyPr.attribute("rot").value();
  // -60000000 is the application's "automatic" rotation: horizontal for these charts.
  if (!rot.empty() && rot != "0" && rot != "-60000000")
    reasons.Add(FormatString(msg::kChartRotatedText, {}));
  const std::string_view vert = bodyPr.attribute("vert").value();
  if (!vert.empty() && vert != "horz") reasons.Add(FormatString(msg::kChartVerticalText, {}));
}

// c:txPr or c:rich: the default run properties of its first paragraph, and its runs.
RichText ReadTextBody(pugi::xml_node body, Reasons& reasons) {
  RichText out;
  if (!body) return out;
  ReadBodyProperties(Child(body, "bodyPr"), reasons);
  bool first = true;
  for (pugi::xml_node p : body.children()) {
    if (LocalName(p) != "p") continue;
    TextFormat paragraphDefaults;
    ReadRunProperties(Child(Child(p, "pPr"), "defRPr"), paragraphDefaults, reasons);
    // The first paragraph's defaults stand for the whole body, which is all ReadTxPr needs. Later
    // paragraphs still apply their own defaults to their own runs.
    if (first) out.format = paragraphDefaults;
    first = false;
    std::vector<TextRunModel> runs;
    for (pugi::xml_node r : p.children()) {
      const std::string_view name = LocalName(r);
      // Fields are treated like plain runs, using the text stored in them.
      if (name != "r" && name != "fld") continue;
      TextRunModel run;
      run.format = paragraphDefaults;
      ReadRunProperties(Child(r, "rPr"), run.format, reasons);
      run.text = Child(r, "t").text().get();
      runs.push_back(std::move(run));
    }
    // A paragraph without runs is kept as an empty list. ReadTitle therefore sees an empty
    // `paragraphs` only when no paragraph was read at all.
    out.paragraphs.push_back(std::move(runs));
  }
  return out;
}

// For txPr, which carries formatting and no text of interest: the paragraphs are read, so their
// unsupported features still refuse the chart, and then dropped.
TextFormat ReadTxPr(pugi::xml_node txPr, Reasons& reasons) {
  return ReadTextBody(txPr, reasons).format;
}

// Nothing is returned both for automatic layout and for a manual one that is refused; the second
// case also leaves a reason, so the model is not used then.
std::optional<ManualLayout> ReadLayout(pugi::xml_node layout, Reasons& reasons) {
  pugi::xml_node manual = Child(layout, "manualLayout");
  if (!manual) return std::nullopt;
  ManualLayout out;
  out.inner = std::string_view(Val(Child(manual, "layoutTarget"))) == "inner";
  for (const char* mode : {"xMode", "yMode", "wMode", "hMode"}) {
    const std::string_view value = Val(Child(manual, mode));
    // Positions must say "edge", so a missing xMode or yMode is refused, as it means an offset
    // from the automatic place. Sizes pass when the mode is missing or "factor"; wMode="edge",
    // which makes the value a far edge, is refused.
    const bool sizeMode = mode[0] == 'w' || mode[0] == 'h';
    // Positions default to factor (relative to the automatic place), sizes to factor too.
    if (sizeMode ? (!value.empty() && value != "factor") : value != "edge")
      if (!(sizeMode && value.empty())) {
        reasons.Add(FormatString(msg::kChartRelativeLayout, {}));
        return std::nullopt;
      }
  }
  out.x = NumberVal(Child(manual, "x")).value_or(0);
  out.y = NumberVal(Child(manual, "y")).value_or(0);
  const auto w = NumberVal(Child(manual, "w"));
  const auto h = NumberVal(Child(manual, "h"));
  // A size counts only when both parts are readable. With w alone, `w` is filled in and `h` is 0,
  // but hasSize stays false.
  out.hasSize = w && h;
  out.w = w.value_or(0);
  out.h = h.value_or(0);
  return out;
}

// Whether data labels are switched on anywhere in `dLbls`.
bool ShowsDataLabels(pugi::xml_node dLbls) {
  if (!dLbls) return false;
  // A deleted label set wins over any flags or single labels beside it.
  if (BoolVal(Child(dLbls, "delete"), false)) return false;
  // A label for one point is enough to refuse, without looking at whether it shows anything.
  if (Child(dLbls, "dLbl")) return true;
  for (const char* show :
       {"showLegendKey", "showVal", "showCatName", "showSerName", "showPercent", "showBubbleSize"})
    if (BoolVal(Child(dLbls, show), false)) return true;
  return false;
}

MarkerSymbol Symbol(std::string_view name, Reasons& reasons) {
  if (name == "none") return MarkerSymbol::None;
  if (name == "circle") return MarkerSymbol::Circle;
  if (name == "square") return MarkerSymbol::Square;
  if (name == "triangle") return MarkerSymbol::Triangle;
  if (name == "diamond") return MarkerSymbol::Diamond;
  if (name == "x") return MarkerSymbol::X;
  if (name == "star") return MarkerSymbol::Star;
  if (name == "plus") return MarkerSymbol::Plus;
  if (name == "dot") return MarkerSymbol::Dot;
  if (name == "dash") return MarkerSymbol::Dash;
  // A marker element without a symbol also ends here, since Val gives "" for it.
  if (name == "auto" || name.empty()) return MarkerSymbol::Automatic;
  reasons.Add(FormatString(msg::kChartMarker, {std::string(name)}));
  return MarkerSymbol::None;
}

std::string Formula(pugi::xml_node ref) {
  return Child(ref, "f").text().get();
}

// Reads a series' `cat` or `val`. The caller passes the list it wants and null for the other, so
// one routine serves text and numbers. `literal` is set when the values stand in the chart itself
// and not in cells.
void ReadData(pugi::xml_node data, std::string& reference, std::vector<std::string>* textLiterals,
              std::vector<std::optional<double>>* numberLiterals, bool& literal, Reasons& reasons) {
  for (pugi::xml_node source : data.children()) {
    const std::string_view name = LocalName(source);
    if (name == "numRef" || name == "strRef") {
      // Only the formula is taken; the cached points stored beside it are not read.
      reference = Formula(source);
    } else if (name == "numLit" || name == "strLit") {
      literal = true;
      const int count = Child(source, "ptCount").attribute("val").as_int();
      // Checked before the lists are sized, so a negative or huge count from the document never
      // reaches assign.
      if (count < 0 || count > 100000) {
        reasons.Add(FormatString(msg::kChartSeriesTooLong, {}));
        return;
      }
      if (textLiterals) textLiterals->assign(count, {});
      // Points may be left out of the XML, so all slots start empty and are filled by index. With
      // ptCount 3 and points 0 and 2, slot 1 stays without a value.
      if (numberLiterals) numberLiterals->assign(count, std::nullopt);
      for (pugi::xml_node pt : source.children()) {
        if (LocalName(pt) != "pt") continue;
        // A missing idx becomes -1 and is skipped with the other out-of-range ones, which keeps
        // the writes below inside the lists.
        const int idx = pt.attribute("idx").as_int(-1);
        if (idx < 0 || idx >= count) continue;
        const std::string text = Child(pt, "v").text().get();
        if (textLiterals) (*textLiterals)[idx] = text;
        if (numberLiterals) (*numberLiterals)[idx] = Number(text);
      }
    } else if (name == "multiLvlStrRef") {
      reasons.Add(FormatString(msg::kChartMultiLevelCategories, {}));
    }
  }
}

// Reads one `ser`. Elements it does not know refuse the chart, so that a feature is not silently
// left out of the drawing; those known to be irrelevant here are listed near the end to let them
// pass.
void ReadSeries(pugi::xml_node ser, ChartKind kind, SeriesModel& out, Reasons& reasons) {
  out.index = Child(ser, "idx").attribute("val").as_int();
  // Falls back to the index just read, so idx has to come first.
  out.order = Child(ser, "order").attribute("val").as_int(out.index);
  for (pugi::xml_node child : ser.children()) {
    const std::string_view name = LocalName(child);
    if (name == "tx") {
      if (pugi::xml_node ref = Child(child, "strRef"))
        out.nameReference = Formula(ref);
      else
        out.name = Child(child, "v").text().get();
    } else if (name == "spPr") {
      ReadShape(child, out.format, reasons);
    } else if (name == "marker") {
      out.marker.symbol = Symbol(Val(Child(child, "symbol")), reasons);
      out.marker.size = NumberVal(Child(child, "size"));
      ReadShape(Child(child, "spPr"), out.marker.format, reasons);
    } else if (name == "dPt") {
      reasons.Add(FormatString(msg::kChartPointFormat, {}));
    } else if (name == "dLbls") {
      if (ShowsDataLabels(child)) reasons.Add(FormatString(msg::kChartDataLabels, {}));
    } else if (name == "trendline") {
      reasons.Add(FormatString(msg::kChartTrendline, {}));
    } else if (name == "errBars") {
      reasons.Add(FormatString(msg::kChartErrorBars, {}));
    } else if (name == "cat") {
      // Needed only to satisfy ReadData; for categories the flag is not kept, while for values it
      // goes into the model.
      bool literal = false;
      ReadData(child, out.categories, &out.categoryLiterals, nullptr, literal, reasons);
    } else if (name == "val") {
      bool literal = false;
      ReadData(child, out.values, nullptr, &out.valueLiterals, literal, reasons);
      out.literalValues = literal;
    } else if (name == "smooth") {
      // A bare `smooth` means on. Leaving the element out altogether is not treated as smoothing.
      if (BoolVal(child, true)) reasons.Add(FormatString(msg::kChartSmoothedLine, {}));
    } else if (name == "invertIfNegative") {
      // The flag concerns bar fills, so for a line chart it is ignored. This is why the chart kind
      // is passed in.
      if (kind != ChartKind::Line && BoolVal(child, true))
        reasons.Add(FormatString(msg::kChartInvertedNegatives, {}));
    } else if (name == "idx" || name == "order" || name == "shape" || name == "extLst") {
    } else {
      reasons.Add(FormatString(msg::kChartSeriesElement, {std::string(name)}));
    }
  }
}

TickMark ReadTickMark(pugi::xml_node node, TickMark absent) {
  if (!node) return absent;
  const std::string_view v = Val(node);
  if (v == "none") return TickMark::None;
  if (v == "in") return TickMark::In;
  if (v == "out") return TickMark::Out;
  // Covers "cross" and also an element without a value.
  return TickMark::Cross;
}

// Copies one axis into the model and refuses the features that are not laid out. Unlike
// ReadSeries, it passes over elements it does not list. Position, direction and crossing are just
// recorded; ReadPlotArea judges them once both axes are known.
void ReadAxis(pugi::xml_node axis, AxisModel& out, Reasons& reasons) {
  out.present = true;
  for (pugi::xml_node child : axis.children()) {
    const std::string_view name = LocalName(child);
    if (name == "scaling") {
      out.reversed = std::string_view(Val(Child(child, "orientation"))) == "maxMin";
      if (Child(child, "logBase")) reasons.Add(FormatString(msg::kChartLogarithmicAxis, {}));
      // Limits that are missing or unreadable stay empty, which leaves that end of the scale to be
      // chosen automatically.
      out.min = NumberVal(Child(child, "min"));
      out.max = NumberVal(Child(child, "max"));
    } else if (name == "delete") {
      out.deleted = BoolVal(child, true);
    } else if (name == "axPos") {
      const std::string_view pos = Val(child);
      // The first letter identifies the side: b, l, t or r.
      out.position = pos.empty() ? 'b' : pos[0];
    } else if (name == "majorGridlines") {
      out.majorGridlines = true;
      ShapeFormat format;
      ReadShape(Child(child, "spPr"), format, reasons);
      // Gridlines have no area, so only the line part of the shape is kept.
      out.gridlineFormat = format.line;
    } else if (name == "minorGridlines") {
      reasons.Add(FormatString(msg::kChartMinorGridlines, {}));
    } else if (name == "title") {
      reasons.Add(FormatString(msg::kChartAxisTitle, {}));
    } else if (name == "numFmt") {
      out.hasFormat = true;
      out.formatCode = child.attribute("formatCode").value();
      out.sourceLinked = child.attribute("sourceLinked").as_bool();
    } else if (name == "majorTickMark") {
      out.majorTicks = ReadTickMark(child, TickMark::Out);
    } else if (name == "minorTickMark") {
      out.minorTicks = ReadTickMark(child, TickMark::None);
      // "none" is the one accepted setting; in, out and cross all refuse the chart.
      if (out.minorTicks != TickMark::None) reasons.Add(FormatString(msg::kChartMinorTicks, {}));
    } else if (name == "tickLblPos") {
      const std::string_view v = Val(child);
      out.labels = v == "none"   ? TickLabels::None
                   : v == "low"  ? TickLabels::Low
                   : v == "high" ? TickLabels::High
                                 : TickLabels::NextTo;
      if (out.labels == TickLabels::High) reasons.Add(FormatString(msg::kChartFarTickLabels, {}));
    } else if (name == "spPr") {
      ShapeFormat format;
      ReadShape(child, format, reasons);
      out.line = format.line;
    } else if (name == "txPr") {
      out.text = ReadTxPr(child, reasons);
    } else if (name == "crosses") {
      const std::string_view v = Val(child);
      out.crosses = v == "min" ? Crosses::Min : v == "max" ? Crosses::Max : Crosses::AutoZero;
    } else if (name == "crossesAt") {
      // A crossing at a number is kept apart from AutoZero even when the number is 0, so
      // ReadPlotArea refuses it either way.
      out.crosses = Crosses::At;
      out.crossesAt = NumberVal(child).value_or(0);
    } else if (name == "crossBetween") {
      // Values fall between the category ticks unless "midCat" puts them on the ticks.
      out.between = std::string_view(Val(child)) != "midCat";
    } else if (name == "majorUnit") {
      out.majorUnit = NumberVal(child);
    } else if (name == "dispUnits") {
      reasons.Add(FormatString(msg::kChartDisplayUnits, {}));
    } else if (name == "tickLblSkip" || name == "tickMarkSkip") {
      // A skip of 1 shows each label or tick, the same as having no such element.
      if (child.attribute("val").as_int(1) != 1)
        reasons.Add(FormatString(msg::kChartSkippedLabels, {}));
    } else if (name == "lblAlgn") {
      if (std::string_view(Val(child)) != "ctr")
        reasons.Add(FormatString(msg::kChartLabelsAside, {}));
    }
  }
}

// The message naming a kind of chart that is not drawn; 0 for an element that is no such kind.
int KindName(std::string_view element) {
  // The ids must not be 0: ReadPlotArea uses the result as its test for "is this a chart kind at
  // all".
  static constexpr std::pair<const char*, int> kNames[] = {
      {"areaChart", msg::kChartKindArea},         {"area3DChart", msg::kChartKindArea3D},
      {"line3DChart", msg::kChartKindLine3D},     {"stockChart", msg::kChartKindStock},
      {"radarChart", msg::kChartKindRadar},       {"scatterChart", msg::kChartKindScatter},
      {"pieChart", msg::kChartKindPie},           {"pie3DChart", msg::kChartKindPie3D},
      {"doughnutChart", msg::kChartKindDoughnut}, {"bar3DChart", msg::kChartKindBar3D},
      {"ofPieChart", msg::kChartKindPieOfPie},    {"surfaceChart", msg::kChartKindSurface},
      {"surface3DChart", msg::kChartKindSurface}, {"bubbleChart", msg::kChartKindBubble}};
  for (const auto& [name, kind] : kNames)
    if (element == name) return kind;
  return 0;
}

void ReadGroup(pugi::xml_node group, ChartModel& out, std::vector<unsigned>& axisIds,
               Reasons& reasons) {
  const bool line = LocalName(group) == "lineChart";
  // Settled before the children are walked, because ReadSeries needs the kind while reading each
  // series. A barChart is horizontal only when barDir says "bar"; otherwise it becomes a column
  // chart.
  out.kind = ChartKind::Line;
  if (!line) {
    const std::string_view dir = Val(Child(group, "barDir"));
    out.kind = dir == "bar" ? ChartKind::Bar : ChartKind::Column;
  }
  for (pugi::xml_node child : group.children()) {
    const std::string_view name = LocalName(child);
    if (name == "grouping") {
      const std::string_view grouping = Val(child);
      // The grouping that places series side by side has a different name in each chart:
      // "standard" for lines, "clustered" for bars. An absent value is accepted as that one.
      const std::string_view expected = line ? "standard" : "clustered";
      if (!grouping.empty() && grouping != expected)
        reasons.Add(grouping == "percentStacked" ? FormatString(msg::kChartPercentStacked, {})
                    : grouping == "stacked"
                        ? FormatString(msg::kChartStacked, {})
                        : FormatString(msg::kChartGrouping, {std::string(grouping)}));
    } else if (name == "varyColors") {
      out.varyColours = BoolVal(child, true);
    } else if (name == "ser") {
      SeriesModel series;
      ReadSeries(child, out.kind, series, reasons);
      out.series.push_back(std::move(series));
    } else if (name == "dLbls") {
      if (ShowsDataLabels(child)) reasons.Add(FormatString(msg::kChartDataLabels, {}));
    } else if (name == "gapWidth") {
      out.gapWidth = NumberVal(child).value_or(150);
    } else if (name == "overlap") {
      out.overlap = NumberVal(child).value_or(0);
    } else if (name == "marker") {
      out.lineMarkers = BoolVal(child, true);
    } else if (name == "axId") {
      axisIds.push_back(child.attribute("val").as_uint());
    } else if (name == "dropLines") {
      reasons.Add(FormatString(msg::kChartDropLines, {}));
    } else if (name == "hiLowLines") {
      reasons.Add(FormatString(msg::kChartHighLowLines, {}));
    } else if (name == "upDownBars") {
      reasons.Add(FormatString(msg::kChartUpDownBars, {}));
    } else if (name == "serLines") {
      reasons.Add(FormatString(msg::kChartSeriesLines, {}));
    } else if (name == "smooth") {
      if (BoolVal(child, true)) reasons.Add(FormatString(msg::kChartSmoothedLine, {}));
    } else if (name == "barDir" || name == "extLst") {
    } else {
      // As in ReadSeries, an unknown element refuses the chart.
      reasons.Add(FormatString(msg::kChartElement, {std::string(name)}));
    }
  }
  // A single series with varied colours gives each point its own colour.
  if (out.varyColours && out.series.size() == 1 && !line)
    reasons.Add(FormatString(msg::kChartVariedColours, {}));
  // Puts the series into their declared order, not file order: orders 2, 0, 1 come out as 0, 1, 2.
  // The sort is stable so that series with equal orders keep their place in the file.
  std::stable_sort(out.series.begin(), out.series.end(),
                   [](const SeriesModel& a, const SeriesModel& b) { return a.order < b.order; });
}

// Axes are only collected during the walk and read after it, as checking them needs the group's
// axis ids and kind.
void ReadPlotArea(pugi::xml_node plotArea, ChartModel& out, Reasons& reasons) {
  int groups = 0;
  std::vector<unsigned> axisIds;
  std::vector<pugi::xml_node> categoryAxes, valueAxes;
  for (pugi::xml_node child : plotArea.children()) {
    const std::string_view name = LocalName(child);
    if (name == "layout") {
      out.plotLayout = ReadLayout(child, reasons);
    } else if (name == "lineChart" || name == "barChart") {
      // Only the first group fills the model; further ones are counted so that a combination of
      // charts can be refused below.
      if (++groups == 1) ReadGroup(child, out, axisIds, reasons);
    } else if (const int kind = KindName(name)) {
      ++groups;
      reasons.Add(FormatString(kind, {}));
    } else if (name == "catAx") {
      categoryAxes.push_back(child);
    } else if (name == "valAx") {
      valueAxes.push_back(child);
    } else if (name == "dateAx") {
      reasons.Add(FormatString(msg::kChartDateAxis, {}));
    } else if (name == "serAx") {
      reasons.Add(FormatString(msg::kChartSeriesAxis, {}));
    } else if (name == "dTable") {
      reasons.Add(FormatString(msg::kChartDataTable, {}));
    } else if (name == "spPr") {
      ReadShape(child, out.plotArea, reasons);
    } else if (name != "extLst") {
      reasons.Add(FormatString(msg::kChartPlotAreaElement, {std::string(name)}));
    }
  }
  if (groups == 0) reasons.Add(FormatString(msg::kChartWithoutSeries, {}));
  if (groups > 1) reasons.Add(FormatString(msg::kChartCombination, {}));
  // Has to come before the check for exactly one pair. Two value axes fail both, and since the
  // first reason is kept, the user hears of a secondary axis and not of a missing pair.
  if (categoryAxes.size() > 1 || valueAxes.size() > 1)
    reasons.Add(FormatString(msg::kChartSecondaryAxis, {}));
  if (categoryAxes.size() != 1 || valueAxes.size() != 1) {
    reasons.Add(FormatString(msg::kChartNoAxisPair, {}));
    // The code below takes element 0 of both lists, which would be out of range if one were empty.
    return;
  }
  const auto id = [](pugi::xml_node axis) {
    return Child(axis, "axId").attribute("val").as_uint();
  };
  // The group must name exactly two axes and they must be the two found; otherwise the series
  // would be drawn against axes that are not theirs.
  if (axisIds.size() != 2 ||
      std::find(axisIds.begin(), axisIds.end(), id(categoryAxes[0])) == axisIds.end() ||
      std::find(axisIds.begin(), axisIds.end(), id(valueAxes[0])) == axisIds.end())
    reasons.Add(FormatString(msg::kChartAxesMismatch, {}));
  ReadAxis(categoryAxes[0], out.categoryAxis, reasons);
  ReadAxis(valueAxes[0], out.valueAxis, reasons);
  const bool horizontal = out.kind == ChartKind::Bar;
  const char cat = out.categoryAxis.position, val = out.valueAxis.position;
  // Horizontal bars need categories on the left and values at the bottom, the other kinds the
  // reverse. Axes on the top or right are refused.
  if (horizontal ? (cat != 'l' || val != 'b') : (cat != 'b' || val != 'l'))
    reasons.Add(FormatString(msg::kChartFarAxes, {}));
  if (out.valueAxis.reversed) reasons.Add(FormatString(msg::kChartReversedValues, {}));
  if (out.categoryAxis.reversed) reasons.Add(FormatString(msg::kChartReversedCategories, {}));
  if (out.valueAxis.crosses != Crosses::AutoZero || out.categoryAxis.crosses != Crosses::AutoZero)
    reasons.Add(FormatString(msg::kChartCrossingElsewhere, {}));
}

// Must run after the series are read, because a title without text takes the name of a single
// series.
void ReadTitle(pugi::xml_node title, ChartModel& out, Reasons& reasons) {
  out.title.present = true;
  for (pugi::xml_node child : title.children()) {
    const std::string_view name = LocalName(child);
    if (name == "tx") {
      if (pugi::xml_node rich = Child(child, "rich"))
        out.title.text = ReadTextBody(rich, reasons);
      else
        reasons.Add(FormatString(msg::kChartTitleFromCell, {}));
    } else if (name == "layout") {
      out.title.layout = ReadLayout(child, reasons);
    } else if (name == "overlay") {
      out.title.overlay = BoolVal(child, true);
    } else if (name == "txPr") {
      // The txPr settings win, but what they leave unset keeps the value from the rich text. With
      // size 14 here and bold there, the title is 14 pt bold.
      out.title.text.format = ReadTxPr(child, reasons).Over(out.title.text.format);
    } else if (name == "spPr") {
      ShapeFormat format;
      ReadShape(child, format, reasons);
      // An explicit noFill is fine; only a visible background or border refuses the chart.
      if (format.fill.kind == FillKind::Solid || format.line.kind == FillKind::Solid)
        reasons.Add(FormatString(msg::kChartFramedTitle, {}));
    }
  }
  if (out.title.text.paragraphs.empty()) {
    // The application names a chart of one series after it.
    if (out.series.size() == 1 && out.series[0].nameReference.empty()) {
      // Works only for a name written in the chart itself. One behind a cell reference would need
      // the workbook, which the reading stage is not given, so that case is refused, as is a chart
      // with several series.
      out.title.text.paragraphs.push_back({{out.series[0].name, {}}});
    } else {
      reasons.Add(FormatString(msg::kChartAutomaticTitle, {}));
    }
  }
}

void ReadLegend(pugi::xml_node legend, ChartModel& out, Reasons& reasons) {
  out.legend.present = true;
  for (pugi::xml_node child : legend.children()) {
    const std::string_view name = LocalName(child);
    if (name == "legendPos") {
      const std::string_view pos = Val(child);
      // "tr" becomes 'R' because its first letter would read as 't', the top position. A missing
      // value means the right side.
      out.legend.position = pos == "tr" ? 'R' : pos.empty() ? 'r' : pos[0];
    } else if (name == "legendEntry") {
      reasons.Add(FormatString(msg::kChartOwnLegendEntry, {}));
    } else if (name == "layout") {
      out.legend.layout = ReadLayout(child, reasons);
    } else if (name == "overlay") {
      out.legend.overlay = BoolVal(child, true);
    } else if (name == "txPr") {
      out.legend.text = ReadTxPr(child, reasons);
    } else if (name == "spPr") {
      ShapeFormat format;
      ReadShape(child, format, reasons);
      if (format.fill.kind == FillKind::Solid || format.line.kind == FillKind::Solid)
        reasons.Add(FormatString(msg::kChartFramedLegend, {}));
    }
  }
}

// Luminance modulation and offset work in HSL, as the drawing layer defines them.
Rgb ModulateLuminance(Rgb rgb, double mod, double off) {
  return WithLightness(rgb, mod, off);
}

}  // namespace

Rgb ColourSpec::Resolve(const ChartSource& source) const {
  // An explicit RGB value wins; the theme is asked only when there is none.
  Rgb rgb = this->rgb ? *this->rgb : source.ThemeColour(scheme);
  double mod = 1, off = 0;
  bool luminance = false;
  // Applies modifiers in order, but holds lumMod and lumOff back so that a neighbouring pair
  // becomes one change of lightness: 0.75 and 0.25 lead to a single call with both.
  for (const auto& [name, value] : modifiers) {
    if (name == "lumMod") {
      mod = value;
      luminance = true;
    } else if (name == "lumOff") {
      off = value;
      luminance = true;
    } else if (name == "tint" || name == "shade") {
      // The pending lightness change came earlier in the list, so it has to be applied before this
      // tint or shade. Clearing it afterwards keeps it from being applied again at the end.
      if (luminance) rgb = ModulateLuminance(rgb, mod, off);
      mod = 1, off = 0, luminance = false;
      double c[3] = {Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0)};
      // Shade moves a channel towards 0, tint towards 1. For 0.8 with a value of 0.5, shade gives
      // 0.4 and tint gives 1 - 0.2 * 0.5 = 0.9. A value of 1 changes nothing in either case.
      for (double& v : c) v = name == "shade" ? v * value : 1 - (1 - v) * value;
      rgb = FromChannels(c[0], c[1], c[2]);
    }
  }
  // Applies a lightness change that no later tint or shade has flushed.
  if (luminance) rgb = ModulateLuminance(rgb, mod, off);
  return rgb;
}

// Layers this format on `base`: a set property wins, an unset one shows the base through. For
// fonts an empty name counts as unset. Neither operand is changed.
TextFormat TextFormat::Over(const TextFormat& base) const {
  TextFormat out = base;
  if (size) out.size = size;
  if (bold) out.bold = bold;
  if (italic) out.italic = italic;
  if (colour) out.colour = colour;
  if (!latin.empty()) out.latin = latin;
  if (!eastAsian.empty()) out.eastAsian = eastAsian;
  return out;
}

// Returns a model only if nothing refused the chart. On failure `why`, when given, receives the
// first reason; on success it is left untouched.
std::optional<ChartModel> ReadChart(pugi::xml_node chartSpace, std::string* why) {
  Reasons reasons;
  ChartModel out;
  if (!chartSpace || LocalName(chartSpace) != "chartSpace") {
    if (why) *why = FormatString(msg::kChartNotChart, {});
    return std::nullopt;
  }
  // If this is null the lookups and loops below find nothing, so no early return is needed and the
  // reason recorded next ends in a refusal.
  pugi::xml_node chart = Child(chartSpace, "chart");
  if (!chart) reasons.Add(FormatString(msg::kChartPartWithoutChart, {}));
  for (pugi::xml_node child : chartSpace.children()) {
    const std::string_view name = LocalName(child);
    if (name == "roundedCorners") {
      if (BoolVal(child, true)) reasons.Add(FormatString(msg::kChartRoundedCorners, {}));
    } else if (name == "style") {
      out.style = child.attribute("val").as_int(2);
    } else if (name == "spPr") {
      ReadShape(child, out.chartArea, reasons);
    } else if (name == "txPr") {
      out.text = ReadTxPr(child, reasons);
    } else if (name == "userShapes") {
      reasons.Add(FormatString(msg::kDrawShapesOnChart, {}));
    } else if (name == "pivotSource") {
      reasons.Add(FormatString(msg::kChartPivot, {}));
    } else if (name == "clrMapOvr") {
      reasons.Add(FormatString(msg::kChartOwnColourMap, {}));
    }
  }
  pugi::xml_node plotArea = Child(chart, "plotArea");
  if (chart && !plotArea) reasons.Add(FormatString(msg::kChartWithoutPlotArea, {}));
  // Before the loop below, since both ways of making a title look at out.series.
  if (plotArea) ReadPlotArea(plotArea, out, reasons);
  bool autoTitleDeleted = false;
  pugi::xml_node title;
  for (pugi::xml_node child : chart.children()) {
    const std::string_view name = LocalName(child);
    if (name == "title") {
      // Only remembered here. Whether a title is missing or was deleted is known once all children
      // have been seen.
      title = child;
    } else if (name == "autoTitleDeleted") {
      autoTitleDeleted = BoolVal(child, true);
    } else if (name == "legend") {
      ReadLegend(child, out, reasons);
    } else if (name == "plotVisOnly") {
      out.plotVisibleOnly = BoolVal(child, true);
    } else if (name == "dispBlanksAs") {
      const std::string_view v = Val(child);
      // An element without a value means zero; without the element the model keeps its own
      // default.
      out.blanks = v == "gap" ? BlanksAs::Gap : v == "span" ? BlanksAs::Span : BlanksAs::Zero;
    } else if (name == "view3D") {
      reasons.Add(FormatString(msg::kChartView3D, {}));
    } else if (name == "pivotFmts") {
      if (child.first_child()) reasons.Add(FormatString(msg::kChartPivot, {}));
    }
  }
  if (title) {
    ReadTitle(title, out, reasons);
  } else if (!autoTitleDeleted && out.series.size() == 1) {
    // One series and no title deleted: the application shows the series' name as the title.
    if (out.series[0].nameReference.empty() && !out.series[0].name.empty()) {
      // Reached only with a non-empty literal name. A single series with neither name nor
      // reference goes without a title and is not refused.
      out.title.present = true;
      out.title.text.paragraphs.push_back({{out.series[0].name, {}}});
    } else if (!out.series[0].nameReference.empty()) {
      reasons.Add(FormatString(msg::kChartAutomaticTitle, {}));
    }
  }
  if (reasons.Any()) {
    // The partly filled model is thrown away, so callers do not get one with features missing.
    if (why) *why = reasons.first;
    return std::nullopt;
  }
  return out;
}

}  // namespace rimbalo::render
