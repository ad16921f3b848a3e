#pragma once
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "render/DisplayList.h"
#include "render/FontCatalogue.h"
#include "xlsx/CellValue.h"

// A DrawingML chart (line, clustered column and bar charts) laid out as drawing primitives at
// its anchor: chart and plot areas, axes with the spreadsheet's automatic scale, gridlines,
// series with their markers, gaps and overlaps, legend and title.

namespace rimbalo::render {

// What a chart reads from the workbook it sits in.
class ChartSource {
 public:
  virtual ~ChartSource() = default;
  // The values of a range reference as a series names it ("'売上高 (2)'!$C$33:$N$33"), in
  // order; `hidden`, when given, is set to whether each one's row or column is hidden.
  virtual std::vector<xlsx::CellValue> Values(std::string_view reference,
                                              std::vector<bool>* hidden) const = 0;
  // The number format code of the reference's first cell ("General" when it has none), for
  // axes and labels linked to their source.
  virtual std::string FormatCode(std::string_view reference) const = 0;
  // A theme colour by its scheme name ("accent1", "tx1", "bg1", "dk1", "lt1", …).
  virtual Rgb ThemeColour(std::string_view scheme) const = 0;
  // The theme's minor (body) font, the charts' face unless they name one.
  virtual std::string ThemeMinorFont() const = 0;
};

// Whether this layout draws `chartSpace` (a chart part's root) as the spreadsheet prints it;
// when not, `why` names what it does not draw (「円グラフ」, 「近似曲線」, …).
bool CanDrawChart(pugi::xml_node chartSpace, std::string* why = nullptr);

// Appends the chart's primitives to `out`. `frame` is the chart's anchor on the page in
// points; `scale` multiplies every size given in points (fonts, lines, markers), as the
// page's fit-to-page scaling shrinks them.
void LayoutChart(pugi::xml_node chartSpace, const ChartSource& source, const FontCatalogue& fonts,
                 const Rect& frame, double scale, std::vector<Item>& out);

}  // namespace rimbalo::render
