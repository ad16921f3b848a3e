/*
 * Turns a worksheet into pages of display items. LayoutSheet reads the sheet into a model and ties
 * formula evaluation and chart data to the workbook; LayoutModel then measures the print ranges,
 * picks one scale for all of them, cuts them into page spans and builds a page for each span, with
 * its header and footer last. Cell positions stay in unscaled sheet points, counted from the start
 * of the print range, until PageBuilder's X and Y apply the scale and the page origin. Items are
 * painted in the order they are added, so the order of the passes decides what covers what.
 */
#include "render/SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "render/NumberFormat.h"
#include "render/PageRenderer.h"
#include "xlsx/CellRef.h"

namespace rimbalo::render {

namespace {

// Drawing anchors give lengths in EMU, 914400 to the inch; with 72 points to the inch that makes
// 12700 to the point.
constexpr double kEmuPerPoint = 12700;

// Where one printed page's cells lie in the sheet.
struct PageSpan {
  // Index into the list of area geometries the span was cut from; rows and columns are 1-based
  // sheet numbers and both ends are included.
  int area = 0;
  int row1 = 0, row2 = 0, col1 = 0, col2 = 0;
};

// The visible extent of one print area: positions of columns and rows in sheet points.
struct AreaGeometry {
  // ColX and RowY index without a check: they accept the range's own columns and rows and one past
  // the end, so callers clamp first.
  CellRange range;
  std::vector<double> colLeft;  // by column - range.col1, one past the end too
  std::vector<double> rowTop;
  double ColX(int col) const { return colLeft[col - range.col1]; }
  double RowY(int row) const { return rowTop[row - range.row1]; }
};

// Adds up widths and heights into running positions. A hidden column keeps its entry but adds
// nothing: widths 50, hidden, 30 give 0, 50, 50, 80, so indexes still match column numbers and the
// last entry is the total width.
AreaGeometry Geometry(const SheetModel& model, const CellRange& range) {
  AreaGeometry g;
  g.range = range;
  double x = 0;
  for (int c = range.col1; c <= range.col2; ++c) {
    g.colLeft.push_back(x);
    if (!model.ColumnHidden(c)) x += model.ColumnWidth(c);
  }
  g.colLeft.push_back(x);
  double y = 0;
  for (int r = range.row1; r <= range.row2; ++r) {
    g.rowTop.push_back(y);
    if (!model.RowHidden(r)) y += model.RowHeight(r);
  }
  g.rowTop.push_back(y);
  return g;
}

// Finds how far the sheet must be printed when it has no print area. A cell counts when it has a
// value, a fill or a border; one that only carries a format without these does not. With no such
// cell the result is A1 alone, so even an empty sheet gives one page.
CellRange UsedRange(const SheetModel& model) {
  CellRange range{1, 1, 1, 1};
  bool any = false;
  for (const Cell& cell : model.cells) {
    const CellFormat& f = model.formats[cell.xf];
    const bool shows = !cell.value.IsEmpty() || f.filled || f.left.style != BorderStyle::None ||
                       f.right.style != BorderStyle::None || f.top.style != BorderStyle::None ||
                       f.bottom.style != BorderStyle::None;
    if (!shows) continue;
    if (!any) range = {cell.row, cell.col, cell.row, cell.col};
    any = true;
    range.row1 = std::min(range.row1, cell.row);
    range.row2 = std::max(range.row2, cell.row);
    range.col1 = std::min(range.col1, cell.col);
    range.col2 = std::max(range.col2, cell.col);
  }
  // A merge can reach beyond the last cell that shows anything, and its whole box has to be
  // printed. Merges alone, with no showing cell on the sheet, do not extend the range.
  for (const CellRange& merge : model.merges) {
    if (!any) continue;
    range.row2 = std::max(range.row2, merge.row2);
    range.col2 = std::max(range.col2, merge.col2);
  }
  range.row1 = range.col1 = 1;  // the application prints from A1 without a print area
  return range;
}

std::vector<CellRange> PrintRanges(const SheetModel& model) {
  if (!model.printAreas.empty()) return model.printAreas;
  return {UsedRange(model)};
}

struct PaperBox {
  double width, height;  // the paper as it lies
  double availWidth, availHeight;
};

// Landscape swaps the two paper sides, while the margins keep their own sides.
PaperBox Paper(const PageSetup& page) {
  PaperBox box;
  box.width = page.landscape ? page.paperHeight : page.paperWidth;
  box.height = page.landscape ? page.paperWidth : page.paperHeight;
  // Margins larger than the paper would leave no room or a negative one; at least one point keeps
  // the later divisions and the page splitting meaningful.
  box.availWidth = std::max(1.0, box.width - page.left - page.right);
  box.availHeight = std::max(1.0, box.height - page.top - page.bottom);
  return box;
}

// Splits `[first, last]` into runs each at most `room` long (sizes from `edges`), also
// ending after a manual break.
std::vector<std::pair<int, int>> Split(int first, int last, const std::vector<double>& edges,
                                       double room, const std::vector<int>& breaks) {
  // With four columns 50 wide and a room of 120, column 3 would bring the run to 150, so the runs
  // are 1–2 and 3–4. A manual break after column 1 gives 1–1, 2–3 and 4–4 instead.
  std::vector<std::pair<int, int>> runs;
  int start = first;
  for (int i = first; i <= last; ++i) {
    const double used = edges[i + 1 - first] - edges[start - first];
    // The small tolerance keeps a run that fits exactly from being split by rounding. A single
    // column wider than the room still gets a run of its own, because a run is closed only when it
    // already holds something.
    if (used > room + 1e-6 && i > start) {
      runs.emplace_back(start, i - 1);
      start = i;
    }
    // A break after the last column is ignored, since it would leave an empty run behind it.
    if (std::find(breaks.begin(), breaks.end(), i) != breaks.end() && i < last) {
      runs.emplace_back(start, i);
      start = i + 1;
    }
  }
  runs.emplace_back(start, last);
  return runs;
}

// Cuts each area into column runs and row runs and makes a page of every pair. The edges are
// unscaled, so the paper's room is divided by the scale instead: 500 points at 50 percent hold
// 1000 sheet points.
std::vector<PageSpan> Paginate(const SheetModel& model, const std::vector<AreaGeometry>& areas,
                               double scale, bool ignoreBreaks) {
  const PaperBox paper = Paper(model.page);
  std::vector<PageSpan> pages;
  static const std::vector<int> none;
  for (size_t a = 0; a < areas.size(); ++a) {
    const AreaGeometry& g = areas[a];
    // Manual breaks are after row/column `id` (0-based ids count from the sheet's start).
    auto cols = Split(g.range.col1, g.range.col2, g.colLeft, paper.availWidth / scale,
                      ignoreBreaks ? none : model.colBreaks);
    auto rows = Split(g.range.row1, g.range.row2, g.rowTop, paper.availHeight / scale,
                      ignoreBreaks ? none : model.rowBreaks);
    // The inner loop moves fastest: here all row runs of one column run come first, otherwise all
    // column runs of one row run. The order of `pages` is also the page numbering.
    if (model.page.downThenOver) {
      for (auto& c : cols)
        for (auto& r : rows)
          pages.push_back({static_cast<int>(a), r.first, r.second, c.first, c.second});
    } else {
      for (auto& r : rows)
        for (auto& c : cols)
          pages.push_back({static_cast<int>(a), r.first, r.second, c.first, c.second});
    }
  }
  return pages;
}

// Gives the print scale in percent: the sheet's own scale, or, when fitting to pages, the largest
// whole percent found at which each area keeps within the allowed pages. A limit of 0 leaves that
// direction free.
int FitScale(const SheetModel& model, const std::vector<AreaGeometry>& areas) {
  const PageSetup& page = model.page;
  if (!page.fitToPage) return page.scale;
  const PaperBox paper = Paper(page);
  // Starting from 1 means fitting only ever shrinks. The widest or tallest area decides for all:
  // 1000 points of width on 500 available, one page across, gives 0.5 and so 50 percent.
  double ratio = 1;
  for (const AreaGeometry& g : areas) {
    const double width = g.colLeft.back(), height = g.rowTop.back();
    if (page.fitWidth > 0 && width > 0)
      ratio = std::min(ratio, paper.availWidth * page.fitWidth / width);
    if (page.fitHeight > 0 && height > 0)
      ratio = std::min(ratio, paper.availHeight * page.fitHeight / height);
  }
  // The application keeps to whole percent, rounding down, and never below 10.
  int percent = std::clamp(static_cast<int>(std::floor(ratio * 100 + 1e-9)), 10, 100);
  // Several pages across or down may need less than the ratio when rows do not split evenly.
  while (percent > 10 && (page.fitWidth > 1 || page.fitHeight > 1)) {
    // Tries the real split at this percent, without manual breaks, just as LayoutModel paginates a
    // fitted sheet. The two must stay alike, or the page count checked here would not be the one
    // printed.
    bool fits = true;
    for (size_t a = 0; a < areas.size() && fits; ++a) {
      const AreaGeometry& g = areas[a];
      static const std::vector<int> none;
      auto cols =
          Split(g.range.col1, g.range.col2, g.colLeft, paper.availWidth * 100 / percent, none);
      auto rows =
          Split(g.range.row1, g.range.row2, g.rowTop, paper.availHeight * 100 / percent, none);
      if (page.fitWidth > 0 && static_cast<int>(cols.size()) > page.fitWidth) fits = false;
      if (page.fitHeight > 0 && static_cast<int>(rows.size()) > page.fitHeight) fits = false;
    }
    if (fits) break;
    // Lowering by one percent at a time ends at 10 at the latest, even if the areas still need
    // more pages than allowed there.
    --percent;
  }
  return percent;
}

// Line widths of the border styles in points, as printed.
double BorderWidth(BorderStyle style) {
  // These widths are before scaling; StrokeOf multiplies them by the print scale and replaces the
  // one for Double, which is drawn as two thin lines.
  switch (style) {
    case BorderStyle::Hair:
      return 0.35;
    case BorderStyle::Medium:
    case BorderStyle::MediumDashed:
    case BorderStyle::MediumDashDot:
    case BorderStyle::MediumDashDotDot:
    case BorderStyle::SlantDashDot:
      return 1.5;
    case BorderStyle::Thick:
      return 2.25;
    case BorderStyle::Double:
      return 2.25;
    default:
      return 0.75;
  }
}

// Which of two styles meeting on one edge is drawn: the heavier, as the application
// resolves neighbours' borders.
int BorderWeight(BorderStyle style) {
  // The numbers only rank the styles against each other and carry no width. A new style needs a
  // case here: without one it ranks 0 like None, and Stronger would never prefer it to an edge
  // without a border.
  switch (style) {
    case BorderStyle::None:
      return 0;
    case BorderStyle::Hair:
      return 1;
    case BorderStyle::Dotted:
      return 2;
    case BorderStyle::DashDotDot:
      return 3;
    case BorderStyle::DashDot:
      return 4;
    case BorderStyle::Dashed:
      return 5;
    case BorderStyle::Thin:
      return 6;
    case BorderStyle::MediumDashDotDot:
      return 7;
    case BorderStyle::SlantDashDot:
      return 8;
    case BorderStyle::MediumDashDot:
      return 9;
    case BorderStyle::MediumDashed:
      return 10;
    case BorderStyle::Medium:
      return 11;
    case BorderStyle::Thick:
      return 12;
    case BorderStyle::Double:
      return 13;
  }
  return 0;
}

// The medium variants share the pattern of their thin counterparts and differ from them only
// through BorderWidth.
Dash BorderDash(BorderStyle style) {
  switch (style) {
    case BorderStyle::Hair:
    case BorderStyle::Dotted:
      return Dash::SquareDot;
    case BorderStyle::Dashed:
    case BorderStyle::MediumDashed:
      return Dash::Dash;
    case BorderStyle::DashDot:
    case BorderStyle::MediumDashDot:
    case BorderStyle::SlantDashDot:
      return Dash::DashDot;
    case BorderStyle::DashDotDot:
    case BorderStyle::MediumDashDotDot:
      return Dash::DashDotDot;
    default:
      return Dash::Solid;
  }
}

// On equal weight the first argument wins, so the order in which callers pass the two neighbours
// decides whose colour is drawn. It returns a reference to one of its arguments, so the result
// must be copied before they go out of scope.
const BorderEdge& Stronger(const BorderEdge& a, const BorderEdge& b) {
  return BorderWeight(b.style) > BorderWeight(a.style) ? b : a;
}

// Expects the first byte of a character. A byte from the middle of one would be taken for the
// start of a two-byte character, so callers have to step by whole characters.
size_t Utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Builds the items of one page. The constructor fixes the page size, the origin and the merge
// lookup, and Build then runs the passes. The model, context, area and span are held by reference
// and must outlive the builder; the page is filled in place.
class PageBuilder {
 public:
  PageBuilder(const SheetModel& model, const SheetContext& context, const FontCatalogue& fonts,
              const AreaGeometry& area, const PageSpan& span, double scale, Page& page)
      : model_(model),
        context_(context),
        fonts_(fonts),
        area_(area),
        span_(span),
        scale_(scale),
        page_(page) {
    const PaperBox paper = Paper(model.page);
    page.width = paper.width;
    page.height = paper.height;
    const double width = (area.ColX(span.col2 + 1) - area.ColX(span.col1)) * scale;
    const double height = (area.RowY(span.row2 + 1) - area.RowY(span.row1)) * scale;
    originX_ = model.page.left;
    originY_ = model.page.top;
    // A single column wider than the paper makes the spare room negative; the page then starts at
    // the margin rather than to the left of it.
    if (model.page.centreHorizontally) originX_ += std::max(0.0, (paper.availWidth - width) / 2);
    if (model.page.centreVertically) originY_ += std::max(0.0, (paper.availHeight - height) / 2);
    content_ = {originX_, originY_, width, height};
    // One entry for each cell of the page, with the index of the merge that covers it or -1.
    // Merges are cut to the span here, so a merge running over several pages is marked on each of
    // them.
    mergeOf_.assign((span.row2 - span.row1 + 1) * static_cast<size_t>(span.col2 - span.col1 + 1),
                    -1);
    for (size_t m = 0; m < model.merges.size(); ++m) {
      const CellRange& merge = model.merges[m];
      for (int r = std::max(merge.row1, span.row1); r <= std::min(merge.row2, span.row2); ++r)
        for (int c = std::max(merge.col1, span.col1); c <= std::min(merge.col2, span.col2); ++c)
          mergeOf_[Index(r, c)] = static_cast<int>(m);
    }
    // Two pixels each side: the padding the column width formula counts in.
    padding_ = 2 * 0.75;
  }

  // Later passes paint over earlier ones: fills lie under the grid, borders cover the grid lines,
  // texts stay readable on top of both, and charts cover the cells behind them.
  void Build() {
    Fills();
    if (model_.page.gridLines) GridLines();
    Borders();
    Texts();
    Charts();
  }

 private:
  // Row-major position in `mergeOf_`, valid only for cells inside the span; MergeAt checks this
  // before it calls.
  size_t Index(int row, int col) const {
    return static_cast<size_t>(row - span_.row1) * (span_.col2 - span_.col1 + 1) +
           (col - span_.col1);
  }
  int MergeAt(int row, int col) const {
    // Border edges and centring across columns also ask about cells just off the page, which the
    // table does not hold, so those are searched for in the full list of merges.
    if (row < span_.row1 || row > span_.row2 || col < span_.col1 || col > span_.col2) {
      for (size_t m = 0; m < model_.merges.size(); ++m)
        if (model_.merges[m].Contains(row, col)) return static_cast<int>(m);
      return -1;
    }
    return mergeOf_[Index(row, col)];
  }
  // Sheet point to page point: with an origin of 50, a page whose first column starts at 200 and a
  // scale of 0.5, sheet position 260 lands at 50 + 60 × 0.5 = 80.
  double X(double sheetX) const { return originX_ + (sheetX - area_.ColX(span_.col1)) * scale_; }
  double Y(double sheetY) const { return originY_ + (sheetY - area_.RowY(span_.row1)) * scale_; }
  // The clamp goes to one past the last column, so Left(c + 1) gives the right edge of the last
  // column too.
  double Left(int col) const {
    col = std::clamp(col, area_.range.col1, area_.range.col2 + 1);
    return X(area_.ColX(col));
  }
  double Top(int row) const {
    row = std::clamp(row, area_.range.row1, area_.range.row2 + 1);
    return Y(area_.RowY(row));
  }
  bool Visible(int row, int col) const {
    return !model_.RowHidden(row) && !model_.ColumnHidden(col);
  }

  // A cell without a record takes format 0, so the model must hold at least one format.
  const CellFormat& FormatAt(int row, int col) const {
    const Cell* cell = model_.Find(row, col);
    return model_.formats[cell ? cell->xf : 0];
  }

  // The conditional formats' changes to the cell, asked once per cell: fills and texts
  // are laid out in passes of their own.
  DiffFormat Conditional(const Cell& cell) const {
    // Row and column share one key, with the column in the low 20 bits: row 3, column 2 gives 3 ×
    // 1048576 + 2. Column numbers must stay below 2^20 or keys of different cells would meet.
    const long long key = (static_cast<long long>(cell.row) << 20) | cell.col;
    auto known = conditional_.find(key);
    if (known == conditional_.end())
      known = conditional_.emplace(key, ComputeConditional(cell)).first;
    return known->second;
  }

  // The conditional formats' changes to the cell, in priority order.
  DiffFormat ComputeConditional(const Cell& cell) const {
    DiffFormat out;
    if (model_.conditionalFormats.empty() || !context_.evaluate) return out;
    struct Hit {
      const ConditionalRule* rule;
      const ConditionalFormat* format;
    };
    // Rules are gathered from all formats that cover the cell before sorting, because priority
    // runs across formats and not just within one.
    std::vector<Hit> hits;
    for (const ConditionalFormat& format : model_.conditionalFormats) {
      bool inside = false;
      for (const CellRange& range : format.ranges)
        inside = inside || range.Contains(cell.row, cell.col);
      if (!inside) continue;
      for (const ConditionalRule& rule : format.rules) hits.push_back({&rule, &format});
    }
    // A lower number comes first. The stable sort keeps rules of equal priority in the order they
    // were read.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return a.rule->priority < b.rule->priority;
    });
    const std::string here = xlsx::CellName({cell.row, cell.col});
    for (const Hit& hit : hits) {
      // Rule formulas are written relative to the first cell of the format's first range, even
      // when a later range holds the cell; evaluation shifts them from this anchor to the cell.
      const CellRange& first = hit.format->ranges.front();
      const std::string anchor = xlsx::CellName({first.row1, first.col1});
      if (!Holds(*hit.rule, cell, anchor, here)) continue;
      // A rule may have no format of its own, but it still counts for stopIfTrue below.
      if (hit.rule->dxf >= 0 && hit.rule->dxf < static_cast<int>(model_.diffFormats.size())) {
        const DiffFormat& diff = model_.diffFormats[hit.rule->dxf];
        // Each property keeps the first value given to it. If the first rule sets a red fill and
        // the second a blue fill and bold, the cell ends up red and bold.
        if (!out.numberFormat) out.numberFormat = diff.numberFormat;
        if (!out.fontColour) out.fontColour = diff.fontColour;
        if (!out.bold) out.bold = diff.bold;
        if (!out.italic) out.italic = diff.italic;
        if (!out.fill) out.fill = diff.fill;
      }
      if (hit.rule->stopIfTrue) break;
    }
    return out;
  }

  // Only a nonzero number or boolean meets an expression rule; texts, errors and empty results do
  // not.
  static bool Truthy(const xlsx::CellValue& value) {
    return (value.IsNumber() || value.IsBoolean()) && value.number != 0;
  }

  // Compares as the spreadsheet compares values of mixed kinds: numbers below texts.
  static int Compare(const xlsx::CellValue& a, const xlsx::CellValue& b) {
    // Empty counts among the numbers, and whatever is neither number, empty nor text ranks last.
    // Kinds are compared before contents, so 5 is below the text "3".
    auto rank = [](const xlsx::CellValue& v) {
      return v.IsNumber() || v.IsEmpty() ? 0 : v.IsText() ? 1 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    if (a.IsText()) return a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  }

  // Decides whether one rule applies to the cell. Rule types and operators it does not know count
  // as not met, so such a rule changes nothing and does not stop the ones after it.
  bool Holds(const ConditionalRule& rule, const Cell& cell, const std::string& anchor,
             const std::string& here) const {
    if (rule.formulas.empty()) return false;
    if (rule.type == "expression") return Truthy(context_.evaluate(rule.formulas[0], anchor, here));
    if (rule.type != "cellIs") return false;
    if (cell.value.IsError()) return false;
    xlsx::CellValue a = context_.evaluate(rule.formulas[0], anchor, here);
    if (a.IsError()) return false;
    const int c = Compare(cell.value, a);
    const std::string& op = rule.operation;
    if (op == "equal") return c == 0;
    if (op == "notEqual") return c != 0;
    if (op == "greaterThan") return c > 0;
    if (op == "lessThan") return c < 0;
    if (op == "greaterThanOrEqual") return c >= 0;
    if (op == "lessThanOrEqual") return c <= 0;
    if ((op == "between" || op == "notBetween") && rule.formulas.size() > 1) {
      xlsx::CellValue b = context_.evaluate(rule.formulas[1], anchor, here);
      // The bounds may come in either order: between 10 and 1 is tested as between 1 and 10.
      if (Compare(a, b) > 0) std::swap(a, b);
      const bool inside = Compare(cell.value, a) >= 0 && Compare(cell.value, b) <= 0;
      return op == "between" ? inside : !inside;
    }
    return false;
  }

  // Paints row by row, so a merged block is covered by one strip for each of its visible rows.
  void Fills() {
    for (int r = span_.row1; r <= span_.row2; ++r) {
      if (model_.RowHidden(r)) continue;
      const double top = Top(r), bottom = Top(r + 1);
      // Runs of equal fills along the row make one rectangle each.
      double runLeft = 0, runRight = 0;
      Rgb runColour = 0;
      bool inRun = false;
      // Closes the open run. It has to be called at a colour change, at an unfilled cell and at
      // the end of the row; otherwise the last rectangle would be lost.
      auto flush = [&] {
        if (inRun)
          page_.items.push_back(
              FillRect{{runLeft, top, runRight - runLeft, bottom - top}, runColour});
        inRun = false;
      };
      for (int c = span_.col1; c <= span_.col2; ++c) {
        if (model_.ColumnHidden(c)) continue;
        int row = r, col = c;
        // Every cell of a merge takes its fill from the first cell, conditional fill included,
        // whatever the covered cells' own formats say.
        if (int m = MergeAt(r, c); m >= 0) {
          row = model_.merges[m].row1;
          col = model_.merges[m].col1;
        }
        const Cell* cell = model_.Find(row, col);
        const CellFormat& format = model_.formats[cell ? cell->xf : 0];
        bool filled = format.filled;
        Rgb colour = format.fill;
        if (cell && !model_.conditionalFormats.empty()) {
          DiffFormat diff = Conditional(*cell);
          if (diff.fill) {
            filled = true;
            colour = *diff.fill;
          }
        }
        if (!filled) {
          flush();
          continue;
        }
        // Hidden columns between two cells have no width, so the left edge here still meets the
        // run's right edge and the run goes on across them.
        if (inRun && colour == runColour && std::abs(runRight - Left(c)) < 1e-9) {
          runRight = Left(c + 1);
          continue;
        }
        flush();
        inRun = true;
        runLeft = Left(c);
        runRight = Left(c + 1);
        runColour = colour;
      }
      flush();
    }
  }

  void GridLines() {
    Stroke stroke{0xC0C0C0, 0.5 * scale_, Dash::Solid, false};
    // The extra step past the last row draws the closing line at the bottom of the page.
    for (int r = span_.row1; r <= span_.row2 + 1; ++r) {
      // A hidden row's line would fall exactly on that of the next row, so it is left out.
      if (r <= span_.row2 && model_.RowHidden(r)) continue;
      page_.items.push_back(
          Polyline{{{content_.x, Top(r)}, {content_.x + content_.width, Top(r)}}, stroke});
    }
    for (int c = span_.col1; c <= span_.col2 + 1; ++c) {
      if (c <= span_.col2 && model_.ColumnHidden(c)) continue;
      page_.items.push_back(
          Polyline{{{Left(c), content_.y}, {Left(c), content_.y + content_.height}}, stroke});
    }
  }

  // The border drawn on the edge above row `r` (horizontal) at column `c`.
  BorderEdge HorizontalEdge(int r, int c) const {
    const int below = MergeAt(r, c), above = MergeAt(r - 1, c);
    // Both sides lying in one merge means the edge is inside it and shows no line. The test for 0
    // or more matters, because two unmerged cells both give -1 and would otherwise look alike.
    if (below >= 0 && below == above) return {};
    BorderEdge top = r <= span_.row2 ? FormatAt(r, c).top : BorderEdge{};
    BorderEdge bottom = r > span_.row1 || r - 1 >= 1 ? FormatAt(r - 1, c).bottom : BorderEdge{};
    if (r - 1 < span_.row1) bottom = FormatAt(r - 1, c).bottom;
    // Past the last row, the first row of the next page lends its top border, so a line on the
    // page break is drawn at the foot of this page even when only the lower cell defines it.
    if (r > span_.row2) top = FormatAt(r, c).top;
    return Stronger(bottom, top);
  }
  // The same for the edge left of column `c`, which may be one past the page's last column. For
  // equal weights the left neighbour's border is the one drawn.
  BorderEdge VerticalEdge(int r, int c) const {
    const int right = MergeAt(r, c), left = MergeAt(r, c - 1);
    if (right >= 0 && right == left) return {};
    // There is no column before the first, so the sheet's outer edge has only the cell's own left
    // border.
    const BorderEdge leftEdge = c - 1 >= 1 ? FormatAt(r, c - 1).right : BorderEdge{};
    const BorderEdge rightEdge = FormatAt(r, c).left;
    return Stronger(leftEdge, rightEdge);
  }

  // Borders shrink with the print scale, as the cells and texts do.
  Stroke StrokeOf(const BorderEdge& edge) const {
    Stroke stroke;
    stroke.colour = edge.colour;
    stroke.width = BorderWidth(edge.style) * scale_;
    // This is the width of each of the two lines; Line sets them apart.
    if (edge.style == BorderStyle::Double) stroke.width = 0.5 * scale_;
    stroke.dash = BorderDash(edge.style);
    return stroke;
  }

  void Line(const BorderEdge& edge, Point a, Point b, bool horizontal) {
    if (edge.style == BorderStyle::Double) {
      // The two lines lie 0.75 points to either side of the edge, so with their 0.5 point width
      // the pair spans 2 points before scaling.
      const double gap = 0.75 * scale_;
      Stroke stroke = StrokeOf(edge);
      for (double offset : {-gap, gap}) {
        Point p = a, q = b;
        if (horizontal)
          p.y += offset, q.y += offset;
        else
          p.x += offset, q.x += offset;
        page_.items.push_back(Polyline{{p, q}, stroke});
      }
      return;
    }
    page_.items.push_back(Polyline{{a, b}, StrokeOf(edge)});
  }

  void Borders() {
    // Horizontal edges, joined along a row where the same border continues.
    for (int r = span_.row1; r <= span_.row2 + 1; ++r) {
      // A hidden row is skipped unless it is the page's first, so the outer edge at the top is
      // still looked at. The vertical pass does the same for columns.
      if (r <= span_.row2 && model_.RowHidden(r) && r > span_.row1) continue;
      const double y = Top(r);
      // A run gathers neighbouring edges with the same border into one line, so a dash pattern
      // runs on across cells instead of starting again at each one.
      BorderEdge run;
      double start = 0, end = 0;
      auto flush = [&] {
        if (run.style != BorderStyle::None) {
          // Solid lines reach over the crossing vertical line's half width.
          const double reach = run.style == BorderStyle::Thin ? 0 : 0;
          Line(run, {start - reach, y}, {end + reach, y}, true);
        }
        run = {};
      };
      for (int c = span_.col1; c <= span_.col2; ++c) {
        if (model_.ColumnHidden(c)) continue;
        BorderEdge edge = HorizontalEdge(r, c);
        // An edge without a border equals the empty run as well; the style test keeps such edges
        // from stretching a run that does not exist.
        if (edge == run && run.style != BorderStyle::None) {
          end = Left(c + 1);
          continue;
        }
        flush();
        run = edge;
        start = Left(c);
        end = Left(c + 1);
      }
      flush();
    }
    for (int c = span_.col1; c <= span_.col2 + 1; ++c) {
      if (c <= span_.col2 && model_.ColumnHidden(c) && c > span_.col1) continue;
      const double x = Left(c);
      BorderEdge run;
      double start = 0, end = 0;
      auto flush = [&] {
        if (run.style != BorderStyle::None) Line(run, {x, start}, {x, end}, false);
        run = {};
      };
      for (int r = span_.row1; r <= span_.row2; ++r) {
        if (model_.RowHidden(r)) continue;
        BorderEdge edge = VerticalEdge(r, c);
        if (edge == run && run.style != BorderStyle::None) {
          end = Top(r + 1);
          continue;
        }
        flush();
        run = edge;
        start = Top(r);
        end = Top(r + 1);
      }
      flush();
    }
  }

  // Whether the cell holds something that stops text running over it.
  bool Occupied(int row, int col) const {
    // The covered cells of a merge are usually empty but belong to its box, so text may not run
    // over them.
    if (MergeAt(row, col) >= 0) return true;
    const Cell* cell = model_.Find(row, col);
    // A formula blocks the text even when its result is empty.
    return cell && (!cell->value.IsEmpty() || cell->formula);
  }

  // One wrapped line; the width is measured after trailing spaces are dropped, so centred and
  // right-aligned lines are placed by what is visible.
  struct Line_ {
    std::string text;
    double width = 0;
  };

  // Breaks text into lines for a room in unscaled points, with the font unscaled too. Each newline
  // starts a new paragraph, and inside one, characters are added until the next would pass the
  // room.
  std::vector<Line_> Wrap(const std::string& text, const FontSpec& font, double room) const {
    std::vector<Line_> lines;
    size_t start = 0;
    // Running once more when `start` equals the size turns an empty paragraph, or a newline at the
    // very end, into a blank line that keeps its height.
    while (start <= text.size()) {
      size_t newline = text.find('\n', start);
      std::string paragraph =
          text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
      // Greedy breaking after spaces and around wide characters.
      std::string line;
      std::string pendingWord;
      size_t i = 0;
      auto width = [&](const std::string& s) { return fonts_.TextWidth(font, s); };
      auto finish = [&](std::string done) {
        while (!done.empty() && done.back() == ' ') done.pop_back();
        const double w = width(done);
        lines.push_back({std::move(done), w});
      };
      while (i < paragraph.size()) {
        size_t len = Utf8Length(static_cast<unsigned char>(paragraph[i]));
        std::string ch = paragraph.substr(i, len);
        const bool wide = len > 1;
        std::string candidate = line + ch;
        // A space never causes a break; it hangs over the edge and is trimmed later. The test for
        // an empty line lets a character wider than the room stand on a line by itself instead of
        // leaving blank lines before it.
        if (!line.empty() && width(candidate) > room && ch != " ") {
          // Break at the last space when the line holds one, else before this character.
          size_t space = line.rfind(' ');
          // With room for four characters of equal width, "ab cd" overflows at "d" while the line
          // is "ab c": "ab" is finished and the next line starts as "cd". A multi-byte character
          // on either side of the break allows one right there, so no word is carried over.
          if (!wide && space != std::string::npos && space + 1 < line.size() &&
              static_cast<unsigned char>(line.back()) < 0x80) {
            std::string rest = line.substr(space + 1);
            line.erase(space);
            finish(line);
            line = rest + ch;
          } else {
            finish(line);
            line = ch;
          }
        } else {
          line = candidate;
        }
        i += len;
      }
      finish(line);
      if (newline == std::string::npos) break;
      start = newline + 1;
    }
    return lines;
  }

  // Two passes: first the cells that lie on this page, then the merges that reach onto it from a
  // cell elsewhere.
  void Texts() {
    for (int r = span_.row1; r <= span_.row2; ++r) {
      if (model_.RowHidden(r)) continue;
      // `rowStart` gives the row's slice of the cell list and is read only up to `maxRow`; later
      // rows get an empty slice.
      const uint32_t first = r <= model_.maxRow ? model_.rowStart[r] : 0;
      const uint32_t last = r <= model_.maxRow ? model_.rowStart[r + 1] : 0;
      for (uint32_t i = first; i < last; ++i) {
        const Cell& cell = model_.cells[i];
        if (cell.col < span_.col1 || cell.col > span_.col2 || cell.value.IsEmpty()) continue;
        int m = MergeAt(cell.row, cell.col);
        if (m >= 0 && (model_.merges[m].row1 != cell.row || model_.merges[m].col1 != cell.col))
          continue;
        // The first column of a merge may be hidden while the others show, so a merged text is
        // still laid out.
        if (model_.ColumnHidden(cell.col) && m < 0) continue;
        Text(cell, m);
      }
    }
    // Merges whose first cell lies on an earlier page or row still show their text here.
    for (size_t m = 0; m < model_.merges.size(); ++m) {
      const CellRange& merge = model_.merges[m];
      const bool startsHere = merge.row1 >= span_.row1 && merge.col1 >= span_.col1 &&
                              merge.row1 <= span_.row2 && merge.col1 <= span_.col2;
      // The text is placed in the whole merge's box again on each page it touches, so its position
      // relative to the cells is the same on all of them.
      const bool overlaps = merge.row2 >= span_.row1 && merge.row1 <= span_.row2 &&
                            merge.col2 >= span_.col1 && merge.col1 <= span_.col2;
      if (startsHere || !overlaps) continue;
      if (const Cell* cell = model_.Find(merge.row1, merge.col1); cell && !cell->value.IsEmpty())
        Text(*cell, static_cast<int>(m));
    }
  }

  // Lays out one cell's text: format the value, settle alignment and room, resolve the pieces into
  // runs, shrink or wrap, place the baseline, find the clip, then add the items. Everything before
  // the clip is in sheet points.
  void Text(const Cell& cell, int merge) {
    const CellFormat& format = model_.formats[cell.xf];
    DiffFormat diff;
    if (!model_.conditionalFormats.empty()) diff = Conditional(cell);
    const std::string& code = diff.numberFormat ? *diff.numberFormat : format.numberFormat;
    FormattedValue shown = FormatValue(code, cell.value, model_.date1904);
    if (shown.pieces.empty()) return;
    FontSpec font = format.font;
    if (diff.bold) font.bold = *diff.bold;
    if (diff.italic) font.italic = *diff.italic;
    Rgb colour = diff.fontColour.value_or(format.fontColour);
    // A colour from the number format comes last and wins over both the conditional format and the
    // cell's font.
    if (shown.colour) colour = *shown.colour;

    // The cell's box in sheet points.
    int row1 = cell.row, row2 = cell.row, col1 = cell.col, col2 = cell.col;
    if (merge >= 0) {
      const CellRange& range = model_.merges[merge];
      row1 = range.row1, row2 = range.row2, col1 = range.col1, col2 = range.col2;
    }
    HAlign align = format.horizontal;
    const bool numeric = shown.numeric;
    // General alignment depends on the value: numbers go right, booleans and errors to the centre,
    // texts left.
    if (align == HAlign::General) {
      align = numeric                                          ? HAlign::Right
              : cell.value.IsBoolean() || cell.value.IsError() ? HAlign::Center
                                                               : HAlign::Left;
    }
    if (align == HAlign::CenterContinuous && merge < 0) {
      // Centred over the empty neighbours formatted the same way.
      while (
          col2 + 1 <= area_.range.col2 &&
          model_.formats[model_.Find(cell.row, col2 + 1) ? model_.Find(cell.row, col2 + 1)->xf : 0]
                  .horizontal == HAlign::CenterContinuous &&
          !Occupied(cell.row, col2 + 1))
        ++col2;
      align = HAlign::Center;
    }
    // Has to be read before the next line, which turns Justify into Left and would hide that the
    // text must wrap.
    const bool wrap = format.wrap || align == HAlign::Justify || format.vertical == VAlign::Justify;
    if (align == HAlign::Justify || align == HAlign::Distributed) align = HAlign::Left;

    // Cut to the print range: a merge reaching beyond it is laid out in the part that is printed.
    const double left = AreaX(col1), right = AreaX(col2 + 1);
    const double top = AreaY(row1), bottom = AreaY(row2 + 1);
    // Rounded to whole pixels, then turned into points: an indent of 2 with digits 7 pixels wide
    // gives 18.2, so 18 pixels or 13.5 points.
    const double indent = std::round(format.indent * 1.3 * model_.maxDigitWidth) * 0.75;
    double roomLeft = left + padding_, roomRight = right - padding_;
    if (align == HAlign::Left) roomLeft += indent;
    if (align == HAlign::Right) roomRight -= indent;
    const double room = std::max(0.0, roomRight - roomLeft);

    // The visible text, with the fill and padding pieces resolved.
    struct Run {
      std::string text;
      double offset;  // from the text's start
      bool drawn;
    };
    std::vector<Run> runs;
    double width = 0;
    int fillIndex = -1;
    for (size_t p = 0; p < shown.pieces.size(); ++p) {
      const TextPiece& piece = shown.pieces[p];
      // Only the first fill piece is stretched; later ones take no room. It is left out of the
      // width here, since its length depends on what the other pieces leave.
      if (piece.fill) {
        if (fillIndex < 0) fillIndex = static_cast<int>(p);
        continue;
      }
      width += fonts_.TextWidth(font, piece.utf8);
    }
    std::string fillText;
    if (fillIndex >= 0 || align == HAlign::Fill) {
      const std::string unit = fillIndex >= 0 ? shown.pieces[fillIndex].utf8 : shown.Text();
      const double unitWidth = fonts_.TextWidth(font, unit);
      if (unitWidth > 0) {
        // A fill piece gets the room left by the rest: with 100 points of room, 40 taken and a
        // unit of 7, it is repeated 8 times. Fill alignment repeats the whole text and shows it at
        // least once, even if it does not fit.
        const double spare = fillIndex >= 0 ? room - width : room;
        const int count = std::max(fillIndex >= 0 ? 0 : 1,
                                   static_cast<int>(std::floor(spare / unitWidth + 1e-9)));
        fillText = Repeat(unit, count);
      }
    }
    const bool overflowing = width > room + 1e-9;
    // Cells set to shrink are left out, because the step further down makes the number fit by its
    // font size.
    if (numeric && overflowing && !format.shrink) {
      // A number that does not fit shows as a row of #.
      const double hash = fonts_.TextWidth(font, "#");
      const int count =
          hash > 0 ? std::max(1, static_cast<int>(std::floor(room / hash + 1e-9))) : 1;
      runs.push_back({Repeat("#", count), 0, true});
      width = hash * count;
      // Alignments other than left and centre end up on the right, so none of the special ones
      // reaches the steps below.
      align = align == HAlign::Left     ? HAlign::Left
              : align == HAlign::Center ? HAlign::Center
                                        : HAlign::Right;
    } else if (align == HAlign::Fill) {
      runs.push_back({fillText, 0, true});
      width = fonts_.TextWidth(font, fillText);
      align = HAlign::Left;
    } else {
      double x = 0;
      for (size_t p = 0; p < shown.pieces.size(); ++p) {
        const TextPiece& piece = shown.pieces[p];
        std::string text =
            piece.fill ? (static_cast<int>(p) == fillIndex ? fillText : "") : piece.utf8;
        const double w = fonts_.TextWidth(font, text);
        // A padding piece adds no run but still moves `x`, so the next piece starts after the gap.
        if (!piece.padding && !text.empty()) {
          // A piece that starts just where the last run ends is joined to it, so text without gaps
          // becomes one text item; after a padding piece the positions differ and a new run
          // starts.
          if (!runs.empty() && runs.back().drawn &&
              std::abs(runs.back().offset + fonts_.TextWidth(font, runs.back().text) - x) < 1e-6)
            runs.back().text += text;
          else
            runs.push_back({text, x, true});
        }
        x += w;
      }
      width = x;
    }
    // Takes text width to grow in step with font size: a width of 120 in a room of 90 gives 0.75,
    // so 12 points become 9. The offsets shrink by the same factor to keep the gaps in proportion.
    if (format.shrink && width > room && width > 0) {
      const double factor = room / width;
      font.size *= factor;
      for (Run& run : runs) run.offset *= factor;
      width = room;
    }

    // Read only now because shrinking may have changed the font size, and the baseline depends on
    // it.
    const FontMetrics metrics = fonts_.Metrics(font);
    std::vector<Line_> lines;
    // Numbers never wrap. Wrapping joins the runs into plain text, so gaps from padding pieces are
    // not kept in wrapped cells.
    if (wrap && !numeric) {
      std::string text;
      for (const Run& run : runs) text += run.text;
      lines = Wrap(text, font, room);
    }
    const int lineCount = lines.empty() ? 1 : static_cast<int>(lines.size());
    const double lineHeight = metrics.height;
    const double block = lineHeight * lineCount;
    double firstBaseline;
    switch (format.vertical) {
      case VAlign::Top:
        firstBaseline = top + kPadTop + metrics.ascent;
        break;
      case VAlign::Center:
      case VAlign::Justify:
      case VAlign::Distributed:
        firstBaseline = (top + bottom) / 2 - block / 2 + metrics.ascent;
        break;
      default:
        // Measured up from the bottom edge, so the last of several lines keeps the padding and the
        // first ones run out at the top if there are too many.
        firstBaseline = bottom - kPadBottom - block + metrics.ascent;
        break;
    }

    // Where the text may show: its own box, or the empty neighbours it runs over.
    double clipLeft = left, clipRight = right;
    // Only a single unmerged line of text may leave its cell; numbers have become # by now or fit.
    if (!wrap && merge < 0 && !numeric && width > room) {
      if (align == HAlign::Left || align == HAlign::Center) {
        int c = col2;
        const double need =
            align == HAlign::Left ? roomLeft + width : (roomLeft + roomRight) / 2 + width / 2;
        // Widens the clip column by column until the text fits, stopping at an occupied cell or
        // the page's last column. The text itself does not move; only the part that shows grows.
        while (clipRight < need + padding_ && c + 1 <= span_.col2 && !Occupied(cell.row, c + 1)) {
          ++c;
          clipRight = AreaX(c + 1);
        }
      }
      if (align == HAlign::Right || align == HAlign::Center) {
        int c = col1;
        const double need =
            align == HAlign::Right ? roomRight - width : (roomLeft + roomRight) / 2 - width / 2;
        while (clipLeft > need - padding_ && c - 1 >= span_.col1 && !Occupied(cell.row, c - 1)) {
          --c;
          clipLeft = AreaX(c);
        }
      }
    }

    // Used for the joined runs and for each wrapped line, so lines of different widths are aligned
    // one by one. Left and the remaining alignments start at the left of the room.
    auto startOf = [&](double w) {
      switch (align) {
        case HAlign::Right:
          return roomRight - w;
        case HAlign::Center:
          return (roomLeft + roomRight) / 2 - w / 2;
        default:
          return roomLeft;
      }
    };
    const Rect clipSheet{clipLeft, top, clipRight - clipLeft, bottom - top};
    const Rect clip{X(clipSheet.x), Y(clipSheet.y), clipSheet.width * scale_,
                    clipSheet.height * scale_};
    // Clips only where something can stick out, or where a merge is involved; the items added
    // below then stand between PushClip and PopClip.
    bool needsClip = width > room + 1e-6 || block > bottom - top + 1e-6 || merge >= 0;
    if (!lines.empty()) {
      // For wrapped text `width` is still that of the unbroken text, so the decision is made
      // afresh from the block's height and the single lines.
      needsClip = block > bottom - top + 1e-6;
      for (const Line_& line : lines) needsClip = needsClip || line.width > room + 1e-6;
    }
    if (needsClip) page_.items.push_back(PushClip{clip});
    // Measuring was done at the unscaled size, and only the drawn font takes the print scale; X
    // and Y scale the positions to match.
    FontSpec drawn = font;
    drawn.size = font.size * scale_;
    if (lines.empty()) {
      const double start = startOf(width);
      for (const Run& run : runs) {
        TextRun item{
            run.text,         drawn,        colour, X(start + run.offset), Y(firstBaseline),
            format.underline, format.strike};
        page_.items.push_back(std::move(item));
      }
    } else {
      double baseline = firstBaseline;
      for (const Line_& line : lines) {
        // A blank line adds no item but still moves the baseline on.
        if (!line.text.empty()) {
          page_.items.push_back(TextRun{line.text, drawn, colour, X(startOf(line.width)),
                                        Y(baseline), format.underline, format.strike});
        }
        baseline += lineHeight;
      }
    }
    if (needsClip) page_.items.push_back(PopClip{});
  }

  // Sheet positions, relative to the area's start, of a column's left and a row's top.
  double AreaX(int col) const {
    return area_.ColX(std::clamp(col, area_.range.col1, area_.range.col2 + 1));
  }
  double AreaY(int row) const {
    return area_.RowY(std::clamp(row, area_.range.row1, area_.range.row2 + 1));
  }

  // Sheet position of a drawing anchor's corner: column (0-based) and offset in EMU.
  double AnchorX(pugi::xml_node marker) const {
    // Anchors count columns from 0 and the model from 1.
    const int col = marker.child("xdr:col").text().as_int() + 1;
    double x = AreaX(col);
    // AreaX stops at the range's edges, so an anchor outside needs the missing columns added: for
    // a range starting at column 3 and an anchor in column 1, with widths of 50, the position is
    // −100.
    if (col < area_.range.col1) x -= SumColumns(col, area_.range.col1);
    if (col > area_.range.col2 + 1) x += SumColumns(area_.range.col2 + 1, col);
    const double width = model_.ColumnHidden(col) ? 0 : model_.ColumnWidth(col);
    // The offset is held to the column's width, so it cannot reach into the next column, and in a
    // hidden column it is dropped.
    return x + std::min(width, marker.child("xdr:colOff").text().as_double() / kEmuPerPoint);
  }
  double AnchorY(pugi::xml_node marker) const {
    const int row = marker.child("xdr:row").text().as_int() + 1;
    double y = AreaY(row);
    if (row < area_.range.row1) y -= SumRows(row, area_.range.row1);
    if (row > area_.range.row2 + 1) y += SumRows(area_.range.row2 + 1, row);
    const double height = model_.RowHidden(row) ? 0 : model_.RowHeight(row);
    return y + std::min(height, marker.child("xdr:rowOff").text().as_double() / kEmuPerPoint);
  }
  // Width from the left of `from` to the left of `to`, without `to` itself; 0 when the two are
  // equal.
  double SumColumns(int from, int to) const {
    double sum = 0;
    for (int c = from; c < to; ++c)
      if (!model_.ColumnHidden(c)) sum += model_.ColumnWidth(c);
    return sum;
  }
  double SumRows(int from, int to) const {
    double sum = 0;
    for (int r = from; r < to; ++r)
      if (!model_.RowHidden(r)) sum += model_.RowHeight(r);
    return sum;
  }

  // Lays out the drawing's charts that touch this page. A chart lying across a page break is laid
  // out whole on each page and cut to the page's cells, so the parts fit together.
  void Charts() {
    if (!context_.drawing || !context_.chartSource) return;
    bool clipped = false;
    for (pugi::xml_node anchor : context_.drawing.children()) {
      const std::string_view kind = anchor.name();
      pugi::xml_node frame = anchor.child("xdr:graphicFrame");
      if (!frame) continue;
      // pugixml gives null nodes for missing children, so this chain needs no checks along the
      // way; a frame without a matching chart is passed over below.
      const char* id = frame.child("a:graphic")
                           .child("a:graphicData")
                           .child("c:chart")
                           .attribute("r:id")
                           .value();
      pugi::xml_node chart;
      for (const auto& [relId, node] : context_.charts)
        if (relId == id) chart = node;
      if (!chart) continue;
      Rect box;
      // The box follows both anchored cells, so the chart grows with its rows and columns; the
      // other two kinds carry a fixed size.
      if (kind == "xdr:twoCellAnchor") {
        const double x1 = AnchorX(anchor.child("xdr:from")), y1 = AnchorY(anchor.child("xdr:from"));
        const double x2 = AnchorX(anchor.child("xdr:to")), y2 = AnchorY(anchor.child("xdr:to"));
        box = {x1, y1, x2 - x1, y2 - y1};
      } else if (kind == "xdr:oneCellAnchor") {
        pugi::xml_node ext = anchor.child("xdr:ext");
        box = {AnchorX(anchor.child("xdr:from")), AnchorY(anchor.child("xdr:from")),
               ext.attribute("cx").as_double() / kEmuPerPoint,
               ext.attribute("cy").as_double() / kEmuPerPoint};
      } else if (kind == "xdr:absoluteAnchor") {
        pugi::xml_node pos = anchor.child("xdr:pos"), ext = anchor.child("xdr:ext");
        const double x = pos.attribute("x").as_double() / kEmuPerPoint,
                     y = pos.attribute("y").as_double() / kEmuPerPoint;
        // Counted from the sheet's corner, while the other positions count from the print range's
        // start, so the columns and rows before the range are taken off.
        box = {x - SumColumns(1, area_.range.col1), y - SumRows(1, area_.range.row1),
               ext.attribute("cx").as_double() / kEmuPerPoint,
               ext.attribute("cy").as_double() / kEmuPerPoint};
      } else {
        continue;
      }
      const Rect frameOnPage{X(box.x), Y(box.y), box.width * scale_, box.height * scale_};
      // Strict comparisons: a chart that merely touches the page's edge is not drawn there.
      const bool overlaps = frameOnPage.x < content_.x + content_.width &&
                            frameOnPage.x + frameOnPage.width > content_.x &&
                            frameOnPage.y < content_.y + content_.height &&
                            frameOnPage.y + frameOnPage.height > content_.y;
      if (!overlaps || box.width <= 0 || box.height <= 0) continue;
      // One clip serves all the page's charts and is opened at the first one drawn, so a page
      // without charts gets no clip items; the matching PopClip follows after the loop.
      if (!clipped) page_.items.push_back(PushClip{content_});
      clipped = true;
      LayoutChart(chart, *context_.chartSource, fonts_, frameOnPage, scale_, page_.items);
    }
    if (clipped) page_.items.push_back(PopClip{});
  }

  // One pixel at 96 dpi in points; used for top and bottom alignment only, as centred text needs
  // no padding.
  static constexpr double kPadTop = 0.75;
  static constexpr double kPadBottom = 0.75;

  const SheetModel& model_;
  const SheetContext& context_;
  // Changed by const methods, so a builder must not be shared between threads.
  mutable std::unordered_map<long long, DiffFormat> conditional_;
  const FontCatalogue& fonts_;
  const AreaGeometry& area_;
  const PageSpan& span_;
  double scale_;
  Page& page_;
  double originX_ = 0, originY_ = 0;
  double padding_ = 1.5;
  // The page area covered by its cells, in page points; grid lines span it and charts are clipped
  // to it.
  Rect content_;
  std::vector<int> mergeOf_;
};

// Header and footer texts: "&L…&C…&R…" with the page number, count, date, sheet name.
struct HeaderSection {
  // A section is drawn as a single run, so the last font setting in it holds for all its text.
  std::string text;
  FontSpec font;
  bool underline = false;
};

// Reads the codes in `spec` into left, centre and right sections and then draws each one that has
// text. The page's size must already be set, because the right margin and the footer are measured
// from it.
void HeaderFooter(const std::string& spec, const SheetModel& model, int pageNumber, int pageCount,
                  bool header, double scale, const FontCatalogue& fonts, Page& page) {
  if (spec.empty()) return;
  HeaderSection sections[3];
  int current = 1;  // centre unless told
  FontSpec font = model.defaultFont;
  font.bold = font.italic = false;
  bool underline = false;
  for (auto& section : sections) section.font = font;
  for (size_t i = 0; i < spec.size(); ++i) {
    const char c = spec[i];
    // An ampersand at the very end has no code after it and is kept as text.
    if (c != '&' || i + 1 >= spec.size()) {
      sections[current].text += c;
      continue;
    }
    const char code = spec[++i];
    char buffer[32];
    switch (code) {
      case 'L':
        current = 0;
        sections[0].font = font;
        break;
      case 'C':
        current = 1;
        sections[1].font = font;
        break;
      case 'R':
        current = 2;
        sections[2].font = font;
        break;
      case 'P':
        sections[current].text += std::to_string(pageNumber);
        break;
      case 'N':
        sections[current].text += std::to_string(pageCount);
        break;
      case 'A':
        sections[current].text += model.sheetName;
        break;
      case '&':
        sections[current].text += '&';
        break;
      case 'B':
        sections[current].font.bold = !sections[current].font.bold;
        break;
      case 'I':
        sections[current].font.italic = !sections[current].font.italic;
        break;
      case 'U':
        underline = !underline;
        sections[current].underline = underline;
        break;
      case 'D':
      case 'T': {
        // The moment of layout, in local time, not a date stored in the workbook.
        std::time_t now = std::time(nullptr);
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        std::strftime(buffer, sizeof buffer, code == 'D' ? "%Y/%m/%d" : "%H:%M", &local);
        sections[current].text += buffer;
        break;
      }
      // A quoted face and style, such as "-,Bold": the dash keeps the current face, and bold goes
      // on. Both flags are set anew from the style part, so a face without a style turns bold and
      // italic off.
      case '"': {
        size_t end = spec.find('"', i + 1);
        // Without a closing quote, the rest of the text is taken as the name.
        if (end == std::string::npos) end = spec.size();
        std::string name = spec.substr(i + 1, end - i - 1);
        size_t comma = name.find(',');
        std::string face = name.substr(0, comma);
        std::string style = comma == std::string::npos ? "" : name.substr(comma + 1);
        if (face != "-") sections[current].font.face = face;
        sections[current].font.bold =
            style.find("Bold") != std::string::npos || style.find("太字") != std::string::npos;
        sections[current].font.italic =
            style.find("Italic") != std::string::npos || style.find("斜体") != std::string::npos;
        i = end;
        break;
      }
      default:
        // Digits give the font size: "&14Total" sets 14 and leaves "Total" as text. Codes not
        // handled here are dropped together with their ampersand.
        if (code >= '0' && code <= '9') {
          size_t end = i;
          while (end < spec.size() && spec[end] >= '0' && spec[end] <= '9') ++end;
          sections[current].font.size = std::atof(spec.substr(i, end - i).c_str());
          // The loop steps on by one itself, so this stops at the last digit.
          i = end - 1;
        }
        break;
    }
  }
  const double factor = model.page.headerScalesWithDocument ? scale : 1;
  const double left = model.page.left, right = page.width - model.page.right;
  for (int s = 0; s < 3; ++s) {
    HeaderSection& section = sections[s];
    if (section.text.empty()) continue;
    FontSpec drawn = section.font;
    // Measured at the plain size and multiplied by the factor, which matches the scaled font that
    // is drawn.
    const double width = fonts.TextWidth(section.font, section.text) * factor;
    const FontMetrics metrics = fonts.Metrics(section.font);
    drawn.size *= factor;
    const double x = s == 0 ? left : s == 1 ? (left + right) / 2 - width / 2 : right - width;
    // The header distance runs from the paper's top to the top of the text, the footer distance
    // from the paper's bottom to the bottom of the text; ascent and descent turn both into
    // baselines.
    const double baseline = header ? model.page.header + metrics.ascent * factor
                                   : page.height - model.page.footer - metrics.descent * factor;
    page.items.push_back(TextRun{section.text, drawn, 0, x, baseline, section.underline, false});
  }
}

}  // namespace

// Works out the percent from the same ranges and geometry as LayoutModel, without laying out
// pages, so the two agree for the same model.
int PrintScale(const SheetModel& model) {
  std::vector<AreaGeometry> areas;
  for (const CellRange& range : PrintRanges(model)) areas.push_back(Geometry(model, range));
  return FitScale(model, areas);
}

std::vector<Page> LayoutModel(const SheetModel& model, const SheetContext& context,
                              const FontCatalogue& fonts) {
  std::vector<AreaGeometry> areas;
  for (const CellRange& range : PrintRanges(model)) areas.push_back(Geometry(model, range));
  const int percent = FitScale(model, areas);
  const double scale = percent / 100.0;
  // A fitted sheet ignores manual breaks, which could otherwise push it past the page count
  // FitScale has settled on.
  const std::vector<PageSpan> spans = Paginate(model, areas, scale, model.page.fitToPage);
  std::vector<Page> pages(spans.size());
  for (size_t p = 0; p < spans.size(); ++p) {
    // Must run before HeaderFooter, as the builder sets the page's width and height.
    PageBuilder(model, context, fonts, areas[spans[p].area], spans[p], scale, pages[p]).Build();
    // Numbers start at 1 and run on through all print areas, and the count is the total over them.
    // Each page takes the odd header and footer.
    HeaderFooter(model.page.oddHeader, model, static_cast<int>(p) + 1,
                 static_cast<int>(spans.size()), true, scale, fonts, pages[p]);
    HeaderFooter(model.page.oddFooter, model, static_cast<int>(p) + 1,
                 static_cast<int>(spans.size()), false, scale, fonts, pages[p]);
  }
  return pages;
}

WorkbookChartSource::WorkbookChartSource(xlsx::Workbook& book, int sheet, const SheetModel& model,
                                         pugi::xml_node theme, const FontCatalogue& fonts)
    : book_(book), sheet_(sheet), model_(model), theme_(theme), fonts_(fonts) {}

WorkbookChartSource::~WorkbookChartSource() = default;

// Finds the sheet and cell range a chart reference names. A reference without a sheet means the
// chart's own; an unknown sheet, one that is not a worksheet, or an address that cannot be parsed
// gives null.
const SheetModel* WorkbookChartSource::Resolve(std::string_view reference, CellRange& range) const {
  std::string_view address = reference;
  const SheetModel* model = &model_;
  // The last exclamation mark separates sheet and address, since a quoted sheet name may contain
  // one itself.
  size_t bang = reference.rfind('!');
  if (bang != std::string_view::npos) {
    std::string_view name = reference.substr(0, bang);
    address = reference.substr(bang + 1);
    std::string sheetName;
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
      name = name.substr(1, name.size() - 2);
      for (size_t i = 0; i < name.size(); ++i) {
        sheetName += name[i];
        // A quote inside a quoted name is written twice and kept once: 'Q1''s data' names the
        // sheet Q1's data.
        if (name[i] == '\'' && i + 1 < name.size() && name[i + 1] == '\'') ++i;
      }
    } else {
      sheetName = std::string(name);
    }
    const int index = book_.FindSheet(sheetName);
    if (index < 0 || !book_.IsWorksheet(index)) return nullptr;
    if (index != sheet_) {
      model = nullptr;
      for (const auto& [other, held] : others_)
        if (other == index) model = held.get();
      if (!model) {
        // Reads another sheet the first time it is named and keeps it for later references.
        // Holding each model through a pointer keeps earlier results valid when the list grows.
        others_.emplace_back(
            index, std::make_unique<SheetModel>(ReadSheetModel(book_.Documents(index), fonts_)));
        model = others_.back().second.get();
      }
    }
  }
  if (!address.empty() && address.front() == '(') address.remove_prefix(1);
  if (!address.empty() && address.back() == ')') address.remove_suffix(1);
  if (!ParseRange(address, range)) return nullptr;
  return model;
}

// Values come row by row: A1:B2 gives A1, B1, A2, B2. `hidden`, when asked for, has one entry for
// each value, and both stay empty if the reference cannot be resolved.
std::vector<xlsx::CellValue> WorkbookChartSource::Values(std::string_view reference,
                                                         std::vector<bool>* hidden) const {
  std::vector<xlsx::CellValue> values;
  if (hidden) hidden->clear();
  CellRange range;
  const SheetModel* model = Resolve(reference, range);
  if (!model) return values;
  for (int r = range.row1; r <= range.row2; ++r) {
    for (int c = range.col1; c <= range.col2; ++c) {
      const Cell* cell = model->Find(r, c);
      // A cell without a record still adds an empty value, so the points of different series keep
      // their places.
      values.push_back(cell ? cell->value : xlsx::CellValue{});
      if (hidden) hidden->push_back(model->RowHidden(r) || model->ColumnHidden(c));
    }
  }
  return values;
}

// The range's first cell speaks for all of it, with General where there is no such cell or no such
// range.
std::string WorkbookChartSource::FormatCode(std::string_view reference) const {
  CellRange range;
  const SheetModel* model = Resolve(reference, range);
  if (!model) return "General";
  const Cell* cell = model->Find(range.row1, range.col1);
  return cell ? model->formats[cell->xf].numberFormat : "General";
}

Rgb WorkbookChartSource::ThemeColour(std::string_view scheme) const {
  return ThemeColourByName(theme_, scheme);
}

// Tries the Japanese face of the theme's minor font first, then its East Asian face, then the
// Latin one, and last the workbook's default font.
std::string WorkbookChartSource::ThemeMinorFont() const {
  pugi::xml_node minor = theme_.child("a:themeElements").child("a:fontScheme").child("a:minorFont");
  for (pugi::xml_node font : minor.children("a:font"))
    if (std::string_view(font.attribute("script").value()) == "Jpan")
      return font.attribute("typeface").value();
  if (const char* ea = minor.child("a:ea").attribute("typeface").value(); *ea) return ea;
  if (const char* latin = minor.child("a:latin").attribute("typeface").value(); *latin)
    return latin;
  return model_.defaultFont.face;
}

// The cells are read as they stand, so the workbook has to be calculated beforehand.
std::vector<Page> LayoutSheet(xlsx::Workbook& book, int sheet, const FontCatalogue& fonts) {
  const xlsx::PrintDocuments docs = book.Documents(sheet);
  const SheetModel model = ReadSheetModel(docs, fonts);
  WorkbookChartSource source(book, sheet, model, docs.theme, fonts);
  SheetContext context;
  // Captures the book and sheet by reference, so the context is good only during this call.
  context.evaluate = [&](const std::string& formula, const std::string& anchor,
                         const std::string& cell) {
    return book.Evaluate(sheet, formula, anchor, cell);
  };
  context.drawing = docs.drawing;
  context.charts = docs.charts;
  context.chartSource = &source;
  return LayoutModel(model, context, fonts);
}

}  // namespace rimbalo::render
