/*
 * Builds an in-memory model of one worksheet from the workbook's parsed XML, with lengths in
 * points and style references turned into indices. ReadSheetModel works in dependency order:
 * fonts, fills and borders feed the cell formats, the default font gives the digit width that
 * column widths need, and cells are checked against the finished formats. Cells end up in one
 * vector sorted by row and column, with rowStart marking where a row begins, and Find depends on
 * that order. The colour helpers are shared by the style tables, and a missing colour stays empty
 * so that the caller picks the default.
 */
#include "render/SheetModel.h"
#include "render/Colours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/NumberFormat.h"
#include "xlsx/CellRef.h"

namespace rimbalo::render {

namespace {

// Sizes are kept upright whatever the sheet's orientation; ReadSheetModel copies them unswapped
// and records landscape as a separate flag.
struct Paper {
  int id;
  double width, height;  // points, portrait
};
constexpr Paper kPapers[] = {{1, 612, 792},        {3, 792, 1224},      {5, 612, 1008},
                             {8, 841.89, 1190.55}, {9, 595.28, 841.89}, {11, 419.53, 595.28},
                             {12, 728.5, 1031.81}, {13, 515.91, 728.5}, {70, 297.64, 419.53},
                             {88, 515.91, 728.5}};

// Keeps the low 24 bits when more than six digits are given, so "FF1F497D" loses its leading alpha
// byte and gives 0x1F497D. Text that is not hexadecimal gives 0, which is black.
Rgb ParseArgb(const char* text) {
  size_t len = std::strlen(text);
  unsigned long value = std::strtoul(text, nullptr, 16);
  return static_cast<Rgb>(len > 6 ? value & 0xFFFFFF : value);
}

// Returns nothing for a missing element, or for one that names no colour source, so that callers
// can tell "not set" from black. When several sources are present the first match wins: rgb,
// theme, indexed, then auto.
std::optional<Rgb> ReadColour(pugi::xml_node colour, pugi::xml_node theme) {
  if (!colour) return std::nullopt;
  std::optional<Rgb> rgb;
  if (auto a = colour.attribute("rgb")) {
    rgb = ParseArgb(a.value());
  } else if (auto t = colour.attribute("theme")) {
    rgb = ThemeColourByIndex(theme, t.as_int());
  } else if (auto i = colour.attribute("indexed")) {
    // Indices 0 to 63 come from the palette, 64 is the system foreground and is taken as black,
    // and whatever else, negative numbers included, becomes white.
    int index = i.as_int();
    if (index >= 0 && index < 64)
      rgb = IndexedColour(index);
    else if (index == 64)
      rgb = 0x000000;
    else
      rgb = 0xFFFFFF;
  } else if (colour.attribute("auto").as_bool()) {
    rgb = 0x000000;
  }
  // The tint applies to whichever source gave the colour, so it has to come after the whole chain.
  // A tint without a base colour has no effect.
  if (rgb && colour.attribute("tint")) rgb = ApplyTint(*rgb, colour.attribute("tint").as_double());
  return rgb;
}

// The match is exact and case-sensitive. An empty or unknown name gives None, so an edge element
// without a style attribute counts as no border.
BorderStyle ParseBorderStyle(std::string_view style) {
  static const std::pair<std::string_view, BorderStyle> table[] = {
      {"thin", BorderStyle::Thin},
      {"medium", BorderStyle::Medium},
      {"dashed", BorderStyle::Dashed},
      {"dotted", BorderStyle::Dotted},
      {"thick", BorderStyle::Thick},
      {"double", BorderStyle::Double},
      {"hair", BorderStyle::Hair},
      {"mediumDashed", BorderStyle::MediumDashed},
      {"dashDot", BorderStyle::DashDot},
      {"mediumDashDot", BorderStyle::MediumDashDot},
      {"dashDotDot", BorderStyle::DashDotDot},
      {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
      {"slantDashDot", BorderStyle::SlantDashDot}};
  for (const auto& [name, value] : table)
    if (name == style) return value;
  return BorderStyle::None;
}

// A missing edge element keeps BorderEdge's own defaults, while an edge that is present but has no
// usable colour becomes black.
BorderEdge ReadEdge(pugi::xml_node edge, pugi::xml_node theme) {
  BorderEdge out;
  if (!edge) return out;
  out.style = ParseBorderStyle(edge.attribute("style").value());
  out.colour = ReadColour(edge.child("color"), theme).value_or(0x000000);
  return out;
}

// Missing or unknown text means General.
HAlign ParseHorizontal(std::string_view text) {
  if (text == "left") return HAlign::Left;
  if (text == "center") return HAlign::Center;
  if (text == "right") return HAlign::Right;
  if (text == "fill") return HAlign::Fill;
  if (text == "justify") return HAlign::Justify;
  if (text == "centerContinuous") return HAlign::CenterContinuous;
  if (text == "distributed") return HAlign::Distributed;
  return HAlign::General;
}

// Missing or unknown text means Bottom, which is also what a cell without an alignment element
// gets.
VAlign ParseVertical(std::string_view text) {
  if (text == "top") return VAlign::Top;
  if (text == "center") return VAlign::Center;
  if (text == "justify") return VAlign::Justify;
  if (text == "distributed") return VAlign::Distributed;
  return VAlign::Bottom;
}

// The colour stays optional because the users of the font list fill in their own default.
struct FontEntry {
  FontSpec spec;
  std::optional<Rgb> colour;
  bool underline = false;
  bool strike = false;
};

FontEntry ReadFont(pugi::xml_node font, pugi::xml_node theme) {
  FontEntry out;
  out.spec.face = font.child("name").attribute("val").value();
  if (font.child("sz")) out.spec.size = font.child("sz").attribute("val").as_double(11);
  // A flag element without a val attribute counts as on: an empty `b` element is bold, and one
  // with val="0" is not.
  auto flag = [&](const char* name) {
    pugi::xml_node node = font.child(name);
    return node && node.attribute("val").as_bool(true);
  };
  out.spec.bold = flag("b");
  out.spec.italic = flag("i");
  out.strike = flag("strike");
  // An underline element without val counts as underlined, and so does any style other than
  // "none"; the kinds of underline are not told apart.
  pugi::xml_node u = font.child("u");
  out.underline = u && std::string_view(u.attribute("val").value()) != "none";
  out.colour = ReadColour(font.child("color"), theme);
  return out;
}

// The workbook's own codes are searched before the built-in ones, so a file can redefine an id.
// The -1 default keeps an entry without an id from matching format 0, and an id known to neither
// gives "General".
std::string NumberFormatCode(int id, pugi::xml_node numFmts) {
  for (pugi::xml_node fmt : numFmts.children("numFmt"))
    if (fmt.attribute("numFmtId").as_int(-1) == id) return fmt.attribute("formatCode").value();
  return BuiltInFormatCode(id).value_or("General");
}

// Concatenated text of a shared or inline string, without phonetic runs.
std::string StringText(pugi::xml_node si, bool& rich) {
  // A direct text child is the whole string, so the runs are not looked at and `rich` keeps the
  // value the caller gave it.
  if (pugi::xml_node t = si.child("t")) return t.text().get();
  std::string text;
  for (pugi::xml_node r : si.children("r")) {
    // Only a run with properties of its own makes the string rich; text merely split into plain
    // runs does not. The flag is never cleared here, so callers start it at false.
    if (r.child("rPr")) rich = true;
    text += r.child("t").text().get();
  }
  return text;
}

// On failure `row` and `col` are left untouched, and the cell loop can then put its own column in.
bool ParseCellAt(std::string_view text, int& row, int& col) {
  xlsx::CellRef ref;
  if (!xlsx::ParseCellRef(text, ref)) return false;
  row = ref.row;
  col = ref.column;
  return true;
}

// At 96 pixels and 72 points to the inch a pixel is 0.75 points, so 64 pixels are 48 points.
double PointsFromPixels(double px) {
  return px * 0.75;
}

}  // namespace

// The index order puts each light colour before its dark partner: 0 is lt1 and 1 is dk1. An index
// outside 0 to 11 gives black.
Rgb ThemeColourByIndex(pugi::xml_node theme, int index) {
  static const char* names[] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  if (index < 0 || index > 11) return 0;
  return ThemeColourByName(theme, names[index]);
}

// The text and background aliases are first mapped to the scheme's own names, since both the XML
// lookup and the fallback table use those. An explicit RGB value wins, then the last colour
// recorded for a system colour, then the built-in table. An unknown name ends as black.
Rgb ThemeColourByName(pugi::xml_node theme, std::string_view name) {
  if (name == "tx1") name = "dk1";
  if (name == "bg1") name = "lt1";
  if (name == "tx2") name = "dk2";
  if (name == "bg2") name = "lt2";
  pugi::xml_node scheme = theme.child("a:themeElements").child("a:clrScheme");
  std::string tag = "a:" + std::string(name);
  pugi::xml_node entry = scheme.child(tag.c_str());
  if (pugi::xml_node srgb = entry.child("a:srgbClr"))
    return ParseArgb(srgb.attribute("val").value());
  if (pugi::xml_node sys = entry.child("a:sysClr")) {
    if (sys.attribute("lastClr")) return ParseArgb(sys.attribute("lastClr").value());
  }
  // The default Office theme, for a workbook without one.
  if (name == "lt1") return 0xFFFFFF;
  if (name == "dk1") return 0x000000;
  if (name == "lt2") return 0xEEECE1;
  if (name == "dk2") return 0x1F497D;
  if (name == "accent1") return 0x4F81BD;
  if (name == "accent2") return 0xC0504D;
  if (name == "accent3") return 0x9BBB59;
  if (name == "accent4") return 0x8064A2;
  if (name == "accent5") return 0x4BACC6;
  if (name == "accent6") return 0xF79646;
  return 0;
}

// The spreadsheet tints in HLS: the lightness moves towards white or black.
Rgb ApplyTint(Rgb colour, double tint) {
  // A tint of -0.25 passes 0.75 and 0, which darkens; a tint of 0.4 passes 0.6 and 0.4, which
  // lightens. A tint of 0 passes 1 and 0.
  return tint < 0 ? WithLightness(colour, 1 + tint, 0) : WithLightness(colour, 1 - tint, tint);
}

// A single reference such as "B3" becomes a range of one cell. On failure the range may already
// hold its first corner, so callers must use it only when this returns true.
bool ParseRange(std::string_view text, CellRange& range) {
  size_t colon = text.find(':');
  std::string_view first = text.substr(0, colon);
  std::string_view second = colon == std::string_view::npos ? first : text.substr(colon + 1);
  if (!ParseCellAt(first, range.row1, range.col1) || !ParseCellAt(second, range.row2, range.col2))
    return false;
  // Corners may be written in any order; after the swaps row1 <= row2 and col1 <= col2 hold, so
  // "C5:A2" covers rows 2 to 5 and columns 1 to 3.
  if (range.row1 > range.row2) std::swap(range.row1, range.row2);
  if (range.col1 > range.col2) std::swap(range.col1, range.col2);
  return true;
}

// Binary search within one row's slice of `cells`, which works only while the cells are sorted by
// column and rowStart matches them. The row check also keeps rowStart[row + 1] inside the array.
// The pointer refers into the vector, so changing `cells` can invalidate it.
const Cell* SheetModel::Find(int row, int col) const {
  if (row < 1 || row > maxRow) return nullptr;
  auto first = cells.begin() + rowStart[row], last = cells.begin() + rowStart[row + 1];
  auto it = std::lower_bound(first, last, col, [](const Cell& c, int v) { return c.col < v; });
  return it != last && it->col == col ? &*it : nullptr;
}

// The vector is indexed by the column number counted from 1 and reaches only as far as the sheet's
// column entries did; columns past its end have the default width. The column must not be
// negative.
double SheetModel::ColumnWidth(int col) const {
  return col < static_cast<int>(colWidth.size()) ? colWidth[col] : defaultColWidth;
}
// Rows past the last one listed in the sheet have the default height.
double SheetModel::RowHeight(int row) const {
  return row < static_cast<int>(rowHeight.size()) ? rowHeight[row] : defaultRowHeight;
}
bool SheetModel::ColumnHidden(int col) const {
  return col < static_cast<int>(colHidden.size()) && colHidden[col];
}
bool SheetModel::RowHidden(int row) const {
  return row < static_cast<int>(rowHidden.size()) && rowHidden[row];
}

// The sections depend on each other's results, so their order matters: formats must exist before
// cells are read, the default font before the digit width, and the default sizes before the column
// and row vectors grow.
SheetModel ReadSheetModel(const xlsx::PrintDocuments& docs, const FontCatalogue& fonts) {
  SheetModel model;
  model.sheetName = docs.sheetName;
  model.date1904 = docs.date1904;
  const pugi::xml_node theme = docs.theme;
  const pugi::xml_node styles = docs.styles;

  // Styles.
  std::vector<FontEntry> fontList;
  for (pugi::xml_node font : styles.child("fonts").children("font"))
    fontList.push_back(ReadFont(font, theme));
  // The list must not stay empty, because `pick` falls back to its first entry and the default
  // font is taken from there.
  if (fontList.empty())
    fontList.push_back({FontSpec{"Calibri", 11, false, false}, 0, false, false});
  struct FillEntry {
    std::string pattern;
    Rgb colour = 0xFFFFFF;
  };
  std::vector<FillEntry> fillList;
  for (pugi::xml_node fill : styles.child("fills").children("fill")) {
    FillEntry entry;
    if (pugi::xml_node pattern = fill.child("patternFill")) {
      // An empty pattern string stands for no fill, so "none" is cleared to the same value as a
      // missing attribute.
      entry.pattern = pattern.attribute("patternType").value();
      if (entry.pattern == "none") entry.pattern.clear();
      // A pattern fill with a foreground colour but no type is treated as solid. The attribute
      // itself is tested, so an explicit "none" stays unfilled.
      if (!pattern.attribute("patternType") && pattern.child("fgColor")) entry.pattern = "solid";
      entry.colour = ReadColour(pattern.child("fgColor"), theme).value_or(0x000000);
    } else if (fill.child("gradientFill")) {
      // Only the kind is recorded. A gradient is therefore not marked as filled later, because
      // that needs the pattern "solid".
      entry.pattern = "gradient";
    }
    fillList.push_back(entry);
  }
  struct BorderEntry {
    BorderEdge left, right, top, bottom;
    bool diagonal = false;
  };
  std::vector<BorderEntry> borderList;
  for (pugi::xml_node border : styles.child("borders").children("border")) {
    BorderEntry entry;
    entry.left = ReadEdge(border.child("left"), theme);
    // Some files name the side edges `start` and `end`; these are read only when `left` or `right`
    // is absent.
    if (!border.child("left")) entry.left = ReadEdge(border.child("start"), theme);
    entry.right = ReadEdge(border.child("right"), theme);
    if (!border.child("right")) entry.right = ReadEdge(border.child("end"), theme);
    entry.top = ReadEdge(border.child("top"), theme);
    entry.bottom = ReadEdge(border.child("bottom"), theme);
    // Only the presence of a diagonal is kept. It needs both a direction flag and a visible line
    // style, as either alone draws nothing.
    entry.diagonal =
        (border.attribute("diagonalUp").as_bool() || border.attribute("diagonalDown").as_bool()) &&
        ReadEdge(border.child("diagonal"), theme).style != BorderStyle::None;
    borderList.push_back(entry);
  }
  const pugi::xml_node numFmts = styles.child("numFmts");
  std::vector<pugi::xml_node> styleXfs;
  for (pugi::xml_node xf : styles.child("cellStyleXfs").children("xf")) styleXfs.push_back(xf);
  // An index out of range falls back to the first entry, so the list must not be empty. Fonts are
  // filled in above, and fills and borders are tested before the call.
  auto pick = [](const std::vector<auto>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : list.front();
  };
  for (pugi::xml_node xf : styles.child("cellXfs").children("xf")) {
    CellFormat format;
    const FontEntry font = pick(fontList, xf.attribute("fontId").as_int());
    format.font = font.spec;
    format.fontColour = font.colour.value_or(0x000000);
    format.underline = font.underline;
    format.strike = font.strike;
    if (!fillList.empty()) {
      const FillEntry fill = pick(fillList, xf.attribute("fillId").as_int());
      format.fillPattern = fill.pattern;
      format.filled = fill.pattern == "solid";
      format.fill = fill.colour;
    }
    if (!borderList.empty()) {
      const BorderEntry border = pick(borderList, xf.attribute("borderId").as_int());
      format.left = border.left;
      format.right = border.right;
      format.top = border.top;
      format.bottom = border.bottom;
      format.diagonal = border.diagonal;
    }
    // A cell format without its own alignment takes the one of its named style, unless
    // applyAlignment is written, whatever its value. If neither has one, the empty node reads as
    // General, Bottom, no wrapping and zero indent and rotation.
    pugi::xml_node alignment = xf.child("alignment");
    if (!alignment && xf.attribute("xfId")) {
      int styleId = xf.attribute("xfId").as_int();
      if (styleId >= 0 && styleId < static_cast<int>(styleXfs.size()) &&
          !xf.attribute("applyAlignment"))
        alignment = styleXfs[styleId].child("alignment");
    }
    format.horizontal = ParseHorizontal(alignment.attribute("horizontal").value());
    format.vertical = ParseVertical(alignment.attribute("vertical").value());
    format.wrap = alignment.attribute("wrapText").as_bool();
    format.shrink = alignment.attribute("shrinkToFit").as_bool();
    format.indent = alignment.attribute("indent").as_int();
    format.rotation = alignment.attribute("textRotation").as_int();
    format.numberFormat = NumberFormatCode(xf.attribute("numFmtId").as_int(), numFmts);
    model.formats.push_back(std::move(format));
  }
  // At least one format must exist, because cells with a style index out of range are pointed at
  // format 0.
  if (model.formats.empty()) {
    CellFormat format;
    format.font = fontList.front().spec;
    model.formats.push_back(format);
  }
  // One entry is added for every element, even an empty one, because rules refer to these formats
  // by position.
  for (pugi::xml_node dxf : styles.child("dxfs").children("dxf")) {
    DiffFormat diff;
    if (pugi::xml_node numFmt = dxf.child("numFmt"))
      diff.numberFormat = numFmt.attribute("formatCode").value();
    // Font settings are assigned only when the element names them, so that a rule changing just
    // the colour leaves bold and italic alone.
    if (pugi::xml_node font = dxf.child("font")) {
      diff.fontColour = ReadColour(font.child("color"), theme);
      if (font.child("b")) diff.bold = font.child("b").attribute("val").as_bool(true);
      if (font.child("i")) diff.italic = font.child("i").attribute("val").as_bool(true);
    }
    if (pugi::xml_node pattern = dxf.child("fill").child("patternFill")) {
      // A differential solid fill names its colour as the background colour.
      std::optional<Rgb> colour = ReadColour(pattern.child("bgColor"), theme);
      if (!colour) colour = ReadColour(pattern.child("fgColor"), theme);
      // The pattern "none" leaves the fill unset even if colours are given.
      if (std::string_view(pattern.attribute("patternType").value()) != "none") diff.fill = colour;
    }
    model.diffFormats.push_back(diff);
  }
  // The Normal style's font is the workbook's default font.
  model.defaultFont = fontList.front().spec;
  for (pugi::xml_node style : styles.child("cellStyles").children("cellStyle")) {
    // Built-in style 0 is Normal. The default of -1 keeps user-defined styles, which have no
    // builtinId, from being taken for it.
    if (style.attribute("builtinId").as_int(-1) != 0) continue;
    int xfId = style.attribute("xfId").as_int();
    if (xfId >= 0 && xfId < static_cast<int>(styleXfs.size()))
      model.defaultFont = pick(fontList, styleXfs[xfId].attribute("fontId").as_int()).spec;
  }
  model.defaultFontColour = fontList.front().colour.value_or(0);

  // The widest digit of the default font (regular), in points.
  double widest = 0;
  {
    // Column widths are counted in upright regular digits, so the weight and slant of the default
    // font are dropped before measuring.
    FontSpec digitFont = model.defaultFont;
    digitFont.bold = digitFont.italic = false;
    char digit[2] = {0, 0};
    for (char d = '0'; d <= '9'; ++d) {
      digit[0] = d;
      widest = std::max(widest, fonts.TextWidth(digitFont, digit));
    }
  }
  // In whole pixels at 96 dpi, as the application measures it with the font at its pixel
  // size.
  {
    // For an 11-point font the em is 14.67 pixels, rounded to 15. A widest digit of 5.2 points
    // then gives 5.2 / 11 * 15 = 7.09, so 7 pixels.
    const double emPixels = std::round(model.defaultFont.size * 96 / 72);
    const double pixels = widest / model.defaultFont.size * emPixels;
    // The lower limit of 1 also keeps the division by the digit width in widthPoints from being a
    // division by zero.
    model.maxDigitWidth = std::max(1.0, std::round(pixels));
  }
  const double mdw = model.maxDigitWidth;
  // The application's widths are whole pixels from the face's hinted digit width, which
  // only the template's own face gives. Where a stand-in draws the face, its pages are
  // compared with the office suite's, which converts with the stand-in's unhinted digit
  // width: whole twips, then whole 1/100 mm, and each width rounded to whole twips.
  const bool standIn = fonts.Resolve(model.defaultFont.face) != model.defaultFont.face;
  double digitMm100 = 0;
  if (standIn) {
    // A point is 20 twips, and a twip is 127/72 of a hundredth of a millimetre. A digit of 5.5
    // points is 110 twips, then 194.03, cut to 194. The small addend keeps a product that lands
    // just below a whole number from losing a unit.
    digitMm100 = std::max(1.0, std::trunc(std::trunc(widest * 20 + 1e-6) * 127 / 72 + 1e-6));
  }
  // Goes back from hundredths of a millimetre to whole twips, then points: 1684 gives 954.71,
  // rounded to 955 twips, which is 47.75 points.
  auto twipsPoints = [](double mm100) { return std::round(mm100 * 72 / 127) / 20; };
  auto widthPoints = [&](double chars) {
    if (standIn) return twipsPoints(chars * digitMm100);
    // With 7-pixel digits a width of 9.14 becomes (2339.84 + 18) / 256 * 7 = 64.47, cut to 64
    // pixels or 48 points. The steps of truncation have to stay in this order, or widths drift by
    // a pixel.
    const double px = std::trunc(((256 * chars + std::trunc(128 / mdw)) / 256) * mdw);
    return PointsFromPixels(px);
  };

  // Columns and rows.
  const pugi::xml_node ws = docs.worksheet;
  const pugi::xml_node format = ws.child("sheetFormatPr");
  if (format.attribute("defaultColWidth")) {
    model.defaultColWidth = widthPoints(format.attribute("defaultColWidth").as_double());
  } else if (standIn) {
    // The base width in digits and five pixels of padding.
    const double base = format.attribute("baseColWidth").as_double(8);
    // Five pixels at 96 dpi are 132.29 hundredths of a millimetre. With 194 per digit and the base
    // of 8, the sum is cut to 1684.
    model.defaultColWidth = twipsPoints(std::trunc(base * digitMm100 + 5 * 2540.0 / 96));
  } else {
    // The base width in digits, with the cell's padding, rounded up to whole 8 pixels.
    const double base = format.attribute("baseColWidth").as_double(8);
    // With a base of 8 and 7-pixel digits this is 56 + 4 + 1 = 61 pixels, which rounds up to 64,
    // or 48 points.
    double px = std::trunc(base * mdw + 0.5) + 2 * std::ceil(mdw / 4) + 1;
    px = std::ceil(px / 8) * 8;
    model.defaultColWidth = PointsFromPixels(px);
  }
  if (format.attribute("defaultRowHeight"))
    model.defaultRowHeight = format.attribute("defaultRowHeight").as_double(15);
  const bool rowsHiddenByDefault = format.attribute("zeroHeight").as_bool();
  for (pugi::xml_node col : ws.child("cols").children("col")) {
    int min = col.attribute("min").as_int(), max = std::min(col.attribute("max").as_int(), 16384);
    // Entries without a valid span are skipped, which also keeps index 0 and negative indices from
    // being written.
    if (min < 1 || max < min) continue;
    // Columns to the far right only matter as far as something is printed there.
    const int last = std::min(max, 1024);
    // The vectors only grow, and columns that no entry covers get the default width and stay
    // visible. The extra slot is there because columns count from 1.
    if (static_cast<int>(model.colWidth.size()) <= last) {
      model.colWidth.resize(last + 1, model.defaultColWidth);
      model.colHidden.resize(last + 1, false);
    }
    const double width = col.attribute("width") ? widthPoints(col.attribute("width").as_double())
                                                : model.defaultColWidth;
    // A width of zero hides the column just as the attribute does.
    const bool hidden = col.attribute("hidden").as_bool() || width <= 0;
    for (int c = min; c <= last; ++c) {
      model.colWidth[c] = width;
      model.colHidden[c] = hidden;
    }
  }

  // Cells.
  std::vector<std::pair<std::string, bool>> shared;
  // Cells refer to shared strings by position, so an empty string still takes its place in the
  // list.
  for (pugi::xml_node si : docs.sharedStrings.children("si")) {
    bool rich = false;
    std::string text = StringText(si, rich);
    shared.emplace_back(std::move(text), rich);
  }
  std::vector<std::pair<int, uint32_t>> rowFirst;  // row, first cell index
  for (pugi::xml_node row : ws.child("sheetData").children("row")) {
    // A row without a number follows the one read before it, or is row 1 if it is the first.
    const int r = row.attribute("r").as_int(
        static_cast<int>(rowFirst.empty() ? 1 : rowFirst.back().first + 1));
    // Rows skipped in the file are filled in here with the default height and the sheet's default
    // visibility.
    if (static_cast<int>(model.rowHeight.size()) <= r) {
      model.rowHeight.resize(r + 1, model.defaultRowHeight);
      model.rowHidden.resize(r + 1, rowsHiddenByDefault);
    }
    if (row.attribute("ht")) model.rowHeight[r] = row.attribute("ht").as_double();
    // When the sheet hides rows by default, a row shows only if it states a height of its own and
    // is not hidden itself. A height of zero or less hides it in any case.
    model.rowHidden[r] = row.attribute("hidden").as_bool() ||
                         (rowsHiddenByDefault && !row.attribute("ht")) || model.rowHeight[r] <= 0;
    const int rowXf = row.attribute("customFormat").as_bool() ? row.attribute("s").as_int() : 0;
    (void)rowXf;
    // Noted before the row's cells are added, so that the sort after the loop touches this row's
    // cells only.
    rowFirst.emplace_back(r, static_cast<uint32_t>(model.cells.size()));
    int nextCol = 1;
    for (pugi::xml_node c : row.children("c")) {
      Cell cell;
      cell.row = r;
      // The row number inside the cell reference goes into a throwaway variable; the enclosing row
      // element decides the row. A cell with no readable reference takes the column after the
      // previous cell.
      int rr = r;
      if (!c.attribute("r") || !ParseCellAt(c.attribute("r").value(), rr, cell.col))
        cell.col = nextCol;
      nextCol = cell.col + 1;
      cell.xf = c.attribute("s").as_int();
      // This makes `xf` a valid index into the formats, so users of the model can look it up
      // directly.
      if (cell.xf < 0 || cell.xf >= static_cast<int>(model.formats.size())) cell.xf = 0;
      cell.formula = static_cast<bool>(c.child("f"));
      const std::string_view type = c.attribute("t").value();
      pugi::xml_node v = c.child("v");
      if (type == "inlineStr") {
        cell.value = xlsx::CellValue::Text(StringText(c.child("is"), cell.richText));
      } else if (v) {
        const char* text = v.text().get();
        if (type == "s") {
          size_t index = std::strtoul(text, nullptr, 10);
          // An index past the end of the shared strings leaves the cell with its default value.
          if (index < shared.size()) {
            cell.value = xlsx::CellValue::Text(shared[index].first);
            cell.richText = shared[index].second;
          }
        } else if (type == "str") {
          cell.value = xlsx::CellValue::Text(text);
        } else if (type == "b") {
          cell.value = xlsx::CellValue::Boolean(std::atoi(text) != 0);
        } else if (type == "e") {
          // Without a known type the text is read as a number, but an empty value element leaves
          // the default value instead of becoming 0.
          cell.value = xlsx::CellValue::Error(text);
        } else if (*text) {
          cell.value = xlsx::CellValue::Number(std::strtod(text, nullptr));
        }
      }
      model.maxCol = std::max(model.maxCol, cell.col);
      model.cells.push_back(std::move(cell));
    }
    model.maxRow = std::max(model.maxRow, r);
    // Cells of a row out of order would defeat the search.
    std::sort(model.cells.begin() + rowFirst.back().second, model.cells.end(),
              [](const Cell& a, const Cell& b) { return a.col < b.col; });
  }
  // Pairs sort by row and then by first cell index. If the indices fall anywhere after this, the
  // rows were written out of order and the cells need a full sort.
  std::stable_sort(rowFirst.begin(), rowFirst.end());
  {
    // Rows in order with their cells in order; rows written out of order are rare.
    bool ordered = true;
    for (size_t i = 1; i < rowFirst.size(); ++i)
      if (rowFirst[i].second < rowFirst[i - 1].second) ordered = false;
    if (!ordered)
      std::stable_sort(model.cells.begin(), model.cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
      });
  }
  // Two slots more than maxRow, so that the last row also has an end at rowStart[row + 1]. With an
  // empty sheet both are 0.
  model.rowStart.assign(model.maxRow + 2, 0);
  {
    size_t index = 0;
    // Each slot gets the index of the first cell at or below that row. With three cells in row 2
    // and one in row 4 the slots are 0, 0, 0, 3, 3, 4, so row 3 is the empty slice from 3 to 3.
    for (int r = 0; r <= model.maxRow + 1; ++r) {
      while (index < model.cells.size() && model.cells[index].row < r) ++index;
      model.rowStart[r] = static_cast<uint32_t>(index);
    }
  }

  for (pugi::xml_node merge : ws.child("mergeCells").children("mergeCell")) {
    CellRange range;
    if (ParseRange(merge.attribute("ref").value(), range)) model.merges.push_back(range);
  }
  for (pugi::xml_node cf : ws.children("conditionalFormatting")) {
    ConditionalFormat format;
    std::string_view sqref = cf.attribute("sqref").value();
    // The attribute lists several ranges separated by spaces; a piece that does not parse, such as
    // the empty one between two spaces, is passed over.
    while (!sqref.empty()) {
      size_t space = sqref.find(' ');
      CellRange range;
      if (ParseRange(sqref.substr(0, space), range)) format.ranges.push_back(range);
      sqref = space == std::string_view::npos ? std::string_view() : sqref.substr(space + 1);
    }
    for (pugi::xml_node rule : cf.children("cfRule")) {
      ConditionalRule out;
      out.type = rule.attribute("type").value();
      out.operation = rule.attribute("operator").value();
      // -1 marks a rule without a differential format, since 0 is a valid position.
      out.dxf = rule.attribute("dxfId").as_int(-1);
      out.priority = rule.attribute("priority").as_int();
      out.stopIfTrue = rule.attribute("stopIfTrue").as_bool();
      for (pugi::xml_node f : rule.children("formula")) out.formulas.push_back(f.text().get());
      format.rules.push_back(std::move(out));
    }
    model.conditionalFormats.push_back(std::move(format));
  }
  // Rules from the newer extension list (data bars and icon sets mostly) are named too, so
  // that a sheet holding them is not taken for drawable.
  for (pugi::xml_node ext : ws.child("extLst").children("ext")) {
    for (pugi::xml_node cfs : ext.children()) {
      // Element names carry a namespace prefix that may differ between files, so the name is
      // searched for the part that matters.
      if (std::string_view(cfs.name()).find("conditionalFormattings") == std::string_view::npos)
        continue;
      for (pugi::xml_node cf : cfs.children()) {
        ConditionalFormat format;
        for (pugi::xml_node rule : cf.children()) {
          if (std::string_view(rule.name()).find("cfRule") == std::string_view::npos) continue;
          ConditionalRule out;
          // The prefix keeps these types apart from the ordinary ones: a data bar becomes
          // "extension dataBar". Their ranges and formulas are not read, so the format holds only
          // rule names.
          out.type = std::string("extension ") + rule.attribute("type").value();
          format.rules.push_back(out);
        }
        model.conditionalFormats.push_back(std::move(format));
      }
    }
  }

  // Print area: "'Sheet'!$B$1:$O$43,'Sheet'!$B$50:$O$60".
  {
    std::string_view text = docs.printArea;
    while (!text.empty()) {
      size_t comma = std::string_view::npos;
      bool quoted = false;
      // A comma inside a quoted sheet name does not end the part. A doubled quote within a name
      // flips the state twice and so leaves it unchanged.
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') quoted = !quoted;
        if (text[i] == ',' && !quoted) {
          comma = i;
          break;
        }
      }
      std::string_view part = text.substr(0, comma);
      // The last exclamation mark is used because a quoted sheet name may contain one itself.
      size_t bang = part.rfind('!');
      if (bang != std::string_view::npos) part = part.substr(bang + 1);
      CellRange range;
      if (ParseRange(part, range)) model.printAreas.push_back(range);
      text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
  }
  // Breaks count as manual unless the file says otherwise, and those marked as automatic are
  // dropped.
  for (pugi::xml_node brk : ws.child("rowBreaks").children("brk"))
    if (brk.attribute("man").as_bool(true)) model.rowBreaks.push_back(brk.attribute("id").as_int());
  for (pugi::xml_node brk : ws.child("colBreaks").children("brk"))
    if (brk.attribute("man").as_bool(true)) model.colBreaks.push_back(brk.attribute("id").as_int());

  // Page setup.
  PageSetup& page = model.page;
  const pugi::xml_node setup = ws.child("pageSetup");
  // A sheet without a paper size is treated as size 9. For an id not in the table the paper's
  // dimensions keep their defaults and knownPaper stays false, so check that flag before relying
  // on them.
  const int paperId = setup.attribute("paperSize").as_int(9);
  page.knownPaper = false;
  for (const Paper& paper : kPapers) {
    if (paper.id != paperId) continue;
    page.paperWidth = paper.width;
    page.paperHeight = paper.height;
    page.knownPaper = true;
  }
  page.landscape = std::string_view(setup.attribute("orientation").value()) == "landscape";
  // The scale is held between 10 and 400 percent, so a written 0 becomes 10.
  page.scale = std::clamp(setup.attribute("scale").as_int(100), 10, 400);
  page.fitWidth = setup.attribute("fitToWidth").as_int(1);
  page.fitHeight = setup.attribute("fitToHeight").as_int(1);
  page.downThenOver = std::string_view(setup.attribute("pageOrder").value()) != "overThenDown";
  page.cellComments = setup.attribute("cellComments").value();
  if (page.cellComments == "none") page.cellComments.clear();
  // Whether to fit to pages is stored with the sheet's properties, apart from the page counts,
  // which are read even when it is off.
  page.fitToPage = ws.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool();
  const pugi::xml_node margins = ws.child("pageMargins");
  // Margins are written in inches and kept in points, so the fallback of 0.7 is 50.4 points.
  auto inches = [&](const char* name, double fallback) {
    return margins.attribute(name).as_double(fallback) * 72;
  };
  page.left = inches("left", 0.7);
  page.right = inches("right", 0.7);
  page.top = inches("top", 0.75);
  page.bottom = inches("bottom", 0.75);
  page.header = inches("header", 0.3);
  page.footer = inches("footer", 0.3);
  const pugi::xml_node options = ws.child("printOptions");
  page.centreHorizontally = options.attribute("horizontalCentered").as_bool();
  page.centreVertically = options.attribute("verticalCentered").as_bool();
  page.gridLines = options.attribute("gridLines").as_bool();
  const pugi::xml_node headerFooter = ws.child("headerFooter");
  page.oddHeader = headerFooter.child("oddHeader").text().get();
  page.oddFooter = headerFooter.child("oddFooter").text().get();
  page.differentFirst = headerFooter.attribute("differentFirst").as_bool();
  page.differentOddEven = headerFooter.attribute("differentOddEven").as_bool();
  // Unlike the other header flags this one is on when the attribute is missing.
  page.headerScalesWithDocument = headerFooter.attribute("scaleWithDoc").as_bool(true);
  return model;
}

}  // namespace rimbalo::render
