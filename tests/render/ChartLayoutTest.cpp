/*
 * Checks charts as data instead of pixels: the axis scale chosen for a range of values, and the
 * list of lines, polygons, circles and texts that a chart's XML is laid out into. The tests pick
 * items out of that list by type, colour or text and compare counts, positions and sizes. The XML
 * comes from the built template's two charts or from small fragments put together here, while cell
 * values, theme and font metrics come from fakes, so the results do not depend on the sheet's
 * figures or the installed fonts. Positions are in points with y growing down the page, so a
 * smaller y is higher up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "render/AxisScale.h"
#include "render/ChartLayout.h"
#include "render/NumberFormat.h"
#include "tests/render/SheetTestSupport.h"
#include "xlsx/ZipReader.h"

namespace rimbalo::render {
namespace {

using xlsx::CellValue;

// Each case gives the lowest and highest value, what is held fixed, and the scale expected. The
// range goes into the failure message, as it is what tells one case from another.
TEST(AxisScale, ChoosesTheApplicationsRangeAndUnit) {
  struct Case {
    double low, high;
    // In the order minimum, maximum, unit; an empty {} leaves that one to be chosen. Fixing one
    // can move the others: for 37,096 to 60,962 a minimum of 20,000 brings the unit from 10,000
    // down to 5,000 and the top from 70,000 to 65,000.
    AxisScaleFixed fixed;
    AxisScale expected;
  };
  const Case cases[] = {
      {37096, 60962, {}, {0, 70000, 10000}},     // a year's months
      {42880, 576580, {}, {0, 700000, 100000}},  // their running totals
      {4454, 9600, {}, {0, 12000, 2000}},        // headroom beyond 10,000 takes a larger unit
      {0, 100, {}, {0, 120, 20}},                // headroom takes the top past 100
      {0.1, 0.95, {}, {0, 1, 0.1}},
      {0, 0, {}, {0, 1, 0.2}},                                // nothing but zeros
      {-60962, -37096, {}, {-70000, 0, 10000}},               // losses only
      {-500, 800, {}, {-600, 1000, 200}},                     // both sides of zero
      {123456789, 456789012, {}, {0, 500000000, 50000000}},   // nine digits
      {100, 110, {}, {94, 112, 2}},                           // close together, far from zero
      {37096, 60962, {0, 100000, {}}, {0, 100000, 20000}},    // fixed ends
      {37096, 60962, {{}, {}, 5000}, {0, 65000, 5000}},       // fixed unit
      {37096, 60962, {20000, {}, {}}, {20000, 65000, 5000}},  // a narrower range, a finer unit
  };
  for (const Case& c : cases) {
    const AxisScale scale = AutomaticScale(c.low, c.high, c.fixed);
    EXPECT_DOUBLE_EQ(scale.min, c.expected.min) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(scale.max, c.expected.max) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(scale.majorUnit, c.expected.majorUnit) << c.low << ".." << c.high;
  }
}

TEST(AxisScale, TicksAreExactMultiplesOfTheUnit) {
  const std::vector<double> ticks = MajorTicks({0, 1, 0.1});
  // Both ends count, so 0 to 1 by 0.1 makes 11 ticks. The assertion also keeps the indexes below
  // within bounds.
  ASSERT_EQ(ticks.size(), 11u);
  EXPECT_EQ(ticks[3], 0.3);
  EXPECT_EQ(ticks[10], 1.0);
  EXPECT_EQ(MajorTicks({-600, 1000, 200}).front(), -600);
}

// Latin characters half an em wide, so layouts do not depend on the installed faces.
class FixedFonts : public test::FixedFonts {
 public:
  // Has the name of its base in the test namespace but fills in the metrics, so that it can be a
  // plain member or local variable.
  FixedFonts() : test::FixedFonts(0.5, {0.88, 0.12, 1.2}) {}
};

// Takes the workbook's place: the layout asks for values by the reference text in the chart's XML
// and gets what a test has put into `ranges` under that same text.
class FakeSource : public ChartSource {
 public:
  struct Range {
    std::vector<CellValue> values;
    // One flag for each value, or empty where a test has no hidden cells to set.
    std::vector<bool> hidden;
  };
  // std::less<> lets find take the string_view as it is, without building a string for the lookup.
  std::map<std::string, Range, std::less<>> ranges;

  std::vector<CellValue> Values(std::string_view reference,
                                std::vector<bool>* hidden) const override {
    const auto it = ranges.find(reference);
    // An unknown reference, such as one misspelt in a test, gives no values and no error, and
    // `hidden` keeps what the caller had in it.
    if (it == ranges.end()) return {};
    if (hidden) *hidden = it->second.hidden;
    return it->second.values;
  }
  // The same for every range, so a label format such as #,##0 that the tests look for has to come
  // from the chart's own XML.
  std::string FormatCode(std::string_view) const override { return "General"; }
  Rgb ThemeColour(std::string_view scheme) const override {
    // SeriesLines finds its series by this value, so the two have to change together.
    if (scheme == "accent1") return 0x4472C4;
    if (scheme == "accent2") return 0xED7D31;
    if (scheme == "bg1" || scheme == "lt1") return 0xFFFFFF;
    return 0x000000;
  }
  std::string ThemeMinorFont() const override { return "Theme Minor"; }
};

std::vector<CellValue> Numbers(const std::vector<double>& values) {
  std::vector<CellValue> out;
  for (double v : values) out.push_back(CellValue::Number(v));
  return out;
}

// Works on its own copy and starts at the second element, so an empty list stays empty. {42880,
// 49544, 50744} becomes {42880, 92424, 143168}.
std::vector<double> RunningTotal(std::vector<double> values) {
  for (size_t i = 1; i < values.size(); ++i) values[i] += values[i - 1];
  return values;
}

// Copies out the items of one type and keeps their order, which is what lets a test speak of the
// first circle or the last column. The result is a new vector, so a loop straight over the call
// keeps it alive.
template <typename T>
std::vector<T> All(const std::vector<Item>& items) {
  std::vector<T> out;
  for (const Item& item : items)
    if (const T* x = std::get_if<T>(&item)) out.push_back(*x);
  return out;
}

// Gives the first run whose whole text equals `text`, or null. The pointer goes into `items`, so
// that list has to outlive it unchanged; a call on the temporary result of Lay would leave it
// dangling.
const TextRun* FindText(const std::vector<Item>& items, const std::string& text) {
  for (const Item& item : items)
    if (const auto* run = std::get_if<TextRun>(&item); run && run->utf8 == text) return run;
  return nullptr;
}

// The stock template's charts, read from the workbook the build generates.
class TemplateCharts : public ::testing::Test {
 protected:
  // Without the built template the tests are skipped instead of failed. A skip or a failed
  // assertion returns from SetUp only, and googletest then leaves out the test's body.
  void SetUp() override {
    if (!std::filesystem::exists(RIMBALO_TEMPLATE_FILE)) GTEST_SKIP() << "no built template";
    xlsx::ZipReader zip(RIMBALO_TEMPLATE_FILE);
    for (size_t i = 0; i < zip.Entries().size(); ++i) {
      const std::string& name = zip.Entries()[i].name;
      if (name == "xl/charts/chart1.xml") {
        // load_string copies the text, so the temporary string from Read may end with the
        // statement.
        ASSERT_TRUE(line_.load_string(zip.Read(i).c_str()));
      } else if (name == "xl/charts/chart2.xml") {
        ASSERT_TRUE(column_.load_string(zip.Read(i).c_str()));
      }
    }
    // A chart that was not among the entries leaves its document empty, and this turns that into a
    // failure.
    ASSERT_TRUE(line_.first_child() && column_.first_child());
    // Months from April; the current year known through December, the rest #N/A.
    const std::vector<double> current = {42880, 49544, 50744, 58350, 60962, 52130,
                                         45367, 44145, 47876, 39171, 42499, 42912};
    const std::vector<double> previous = {43686, 44773, 51040, 58199, 57548, 48787,
                                          42111, 42533, 44677, 39837, 41537, 42225};
    const std::vector<double> before = {41406, 45610, 49517, 52250, 53287, 48184,
                                        41770, 38656, 45003, 37096, 37497, 40757};
    // The keys have to be the references the template's charts use, since the fake answers any
    // other with no values.
    source_.ranges["'売上高'!$C$32:$N$32"].values =
        Numbers({4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3});
    auto& chartRow = source_.ranges["'売上高'!$C$45:$N$45"];
    chartRow.values = Numbers({current.begin(), current.begin() + 9});
    chartRow.values.resize(12, CellValue::Error("#N/A"));
    chartRow.hidden.assign(12, true);  // the chart row is hidden, and still plotted
    source_.ranges["'売上高'!$C$34:$N$34"].values = Numbers(previous);
    source_.ranges["'売上高'!$C$42:$N$42"].values = Numbers(before);
    // All twelve months go into the current year's total, unlike the chart row above, and its last
    // value is 576,580.
    source_.ranges["'売上高'!$C$37:$N$37"].values = Numbers(RunningTotal(current));
    source_.ranges["'売上高'!$C$38:$N$38"].values = Numbers(RunningTotal(previous));
    source_.ranges["'売上高'!$C$43:$N$43"].values = Numbers(RunningTotal(before));
  }

  // Each call fills a fresh list. A test may change frame_ first without affecting others, as
  // googletest builds a new fixture for each test.
  std::vector<Item> Lay(const pugi::xml_document& chart, double scale = 1) {
    std::vector<Item> items;
    LayoutChart(chart.first_child(), source_, fonts_, frame_, scale, items);
    return items;
  }

  pugi::xml_document line_, column_;
  FakeSource source_;
  FixedFonts fonts_;
  Rect frame_{30, 80, 380, 250};
};

// Each series has its own colour, by which its line and its markers are picked out of the list.
TEST_F(TemplateCharts, LineChartStopsAtTheMonthsToComeAndMarksEveryPoint) {
  std::string why;
  ASSERT_TRUE(CanDrawChart(line_.first_child(), &why)) << why;
  const std::vector<Item> items = Lay(line_);

  // Series lines by colour, without the legend keys' short strokes.
  std::map<Rgb, std::vector<Polyline>> lines;
  // A legend key's stroke has two points, and so has a gridline, which is let through by its grey.
  for (const Polyline& line : All<Polyline>(items))
    if (line.points.size() > 2 || line.stroke.colour == 0xD9D9D9)
      lines[line.stroke.colour].push_back(line);
  // Indexing the map with a colour that was not drawn gives an empty list, so the size has to be
  // asserted before [0] is used.
  ASSERT_EQ(lines[0x2E75B6].size(), 1u);  // the current year: one line through nine months
  EXPECT_EQ(lines[0x2E75B6][0].points.size(), 9u);
  EXPECT_DOUBLE_EQ(lines[0x2E75B6][0].stroke.width, 2.5);
  ASSERT_EQ(lines[0xED7D31].size(), 1u);
  EXPECT_EQ(lines[0xED7D31][0].points.size(), 12u);
  ASSERT_EQ(lines[0x8C8C8C].size(), 1u);
  EXPECT_EQ(lines[0x8C8C8C][0].stroke.dash, Dash::Dash);
  EXPECT_DOUBLE_EQ(lines[0x8C8C8C][0].stroke.width, 1.5);

  // Circles on the current year (and one in its legend key), squares and triangles on the others.
  const auto circles = All<Circle>(items);
  EXPECT_EQ(circles.size(), 9u + 1);
  // Index 0 counts on the markers in the plot coming before the one in the legend; it is compared
  // with the line's first point below.
  EXPECT_DOUBLE_EQ(circles[0].radius, 2.5);
  EXPECT_EQ(circles[0].fill, 0x2E75B6u);
  int squares = 0, triangles = 0;
  for (const Polygon& shape : All<Polygon>(items)) {
    // The number of corners tells the markers apart: four for a square, three for a triangle.
    if (shape.filled && shape.fill == 0xED7D31 && shape.points.size() == 4) {
      ++squares;
    } else if (shape.filled && shape.fill == 0x8C8C8C && shape.points.size() == 3) {
      ++triangles;
    }
  }
  EXPECT_EQ(squares, 12 + 1);
  EXPECT_EQ(triangles, 12 + 1);
  // Each marker sits on its line's point.
  const Point first = lines[0x2E75B6][0].points[0];
  EXPECT_DOUBLE_EQ(circles[0].centre.x, first.x);
  EXPECT_DOUBLE_EQ(circles[0].centre.y, first.y);

  // Title, value labels 0..70,000 in the axis format, months in theirs, the legend below.
  const TextRun* title = FindText(items, "月別推移");
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->font.bold);
  EXPECT_DOUBLE_EQ(title->font.size, 11);
  EXPECT_EQ(title->font.face, "ＭＳ Ｐゴシック");
  // Finding 70,000 but not 80,000 fixes the top of the axis. It follows from the plotted values,
  // whose lowest is 37,096 and highest 60,962, the first case of the scale test.
  const TextRun* top = FindText(items, FormatValue("#,##0", CellValue::Number(70000)).Text());
  const TextRun* zero = FindText(items, FormatValue("#,##0", CellValue::Number(0)).Text());
  ASSERT_TRUE(top && zero);
  EXPECT_FALSE(FindText(items, FormatValue("#,##0", CellValue::Number(80000)).Text()));
  // From here on the baselines are followed down the page: top label, zero, months, legend, and
  // the legend still inside the frame.
  EXPECT_LT(top->baseline, zero->baseline);
  const TextRun* april = FindText(items, FormatValue("0\"月\"", CellValue::Number(4)).Text());
  const TextRun* march = FindText(items, FormatValue("0\"月\"", CellValue::Number(3)).Text());
  ASSERT_TRUE(april && march);
  EXPECT_DOUBLE_EQ(april->font.size, 9);
  EXPECT_GT(april->baseline, zero->baseline);
  EXPECT_LT(april->x, march->x);
  const TextRun* current = FindText(items, "当期");
  const TextRun* oldest = FindText(items, "前々期");
  ASSERT_TRUE(current && oldest);
  EXPECT_GT(current->baseline, april->baseline);
  EXPECT_DOUBLE_EQ(current->baseline, oldest->baseline);
  EXPECT_LT(current->x, oldest->x);
  EXPECT_LE(current->baseline, frame_.y + frame_.height);

  // The chart area's border is the template's grey; gridlines are its light grey.
  EXPECT_EQ(lines[0xD9D9D9].size(), 8u);  // 0, 10,000 … 70,000
}

// Distances are measured in widths of the first column, so the checks do not depend on the size of
// the frame.
TEST_F(TemplateCharts, ColumnsShareTheirCategoryByGapAndOverlap) {
  std::string why;
  ASSERT_TRUE(CanDrawChart(column_.first_child(), &why)) << why;
  const std::vector<Item> items = Lay(column_);
  // Within a colour the order is that of the list: 0 is April, 11 is March and 12 the legend key.
  std::map<Rgb, std::vector<Polygon>> bars;
  for (const Polygon& shape : All<Polygon>(items))
    if (shape.filled) bars[shape.fill].push_back(shape);
  // Twelve columns a series and one legend key.
  ASSERT_EQ(bars[0x2E75B6].size(), 13u);
  ASSERT_EQ(bars[0xED7D31].size(), 13u);
  ASSERT_EQ(bars[0x8C8C8C].size(), 13u);
  // A column's corners run along its base from left to right and then up, so points[0] and
  // points[1] give the width and points[2] the top.
  const auto left = [](const Polygon& p) { return p.points[0].x; };
  const auto width = [](const Polygon& p) { return p.points[1].x - p.points[0].x; };
  const Polygon& a = bars[0x2E75B6][0];
  const Polygon& b = bars[0xED7D31][0];
  // With a width of 10, the next series would start 10.5 further on and the next category 10 * (3
  // + 0.1 + 0.6) = 37 further on.
  const double w = width(a);
  EXPECT_NEAR(width(b), w, 1e-9);
  // Overlap -5%: the next series starts 5% of a column's width further on.
  EXPECT_NEAR(left(b) - left(a), 1.05 * w, 1e-9);
  // Gap 60%: a category is 3 columns, 2 small spaces and the gap.
  EXPECT_NEAR(left(bars[0x2E75B6][1]) - left(a), w * (3 + 2 * 0.05 + 0.6), 1e-9);
  // Columns stand on the axis; the last (576,580) is the tallest, below the 700,000 line.
  EXPECT_DOUBLE_EQ(a.points[0].y, bars[0x2E75B6][11].points[0].y);
  EXPECT_LT(bars[0x2E75B6][11].points[2].y, a.points[2].y);
  ASSERT_TRUE(FindText(items, FormatValue("#,##0", CellValue::Number(700000)).Text()));
  EXPECT_FALSE(FindText(items, FormatValue("#,##0", CellValue::Number(800000)).Text()));
  ASSERT_TRUE(FindText(items, "累計推移"));
}

// Where the office suite prints the stock line chart at the template's 77 %, in points on
// the page (baselines; the plot's top and bottom gridlines and right end): the automatic
// layout stays within the 1 mm the pages are compared by.
TEST_F(TemplateCharts, AutomaticLayoutLiesWhereTheOfficeSuitePrintsIt) {
  // The frame is in page points already and the scale does not shrink it again: the gridlines end
  // at 399.3, just inside 32.4 + 374.33 = 406.73.
  frame_ = {32.4, 77.77, 374.33, 253.22};
  const std::vector<Item> items = Lay(line_, 0.77);
  // One millimetre in points, about 2.83.
  const double mm = 72 / 25.4;
  const TextRun* title = FindText(items, "月別推移");
  const TextRun* top = FindText(items, FormatValue("#,##0", CellValue::Number(70000)).Text());
  const TextRun* month = FindText(items, "4月");
  const TextRun* legend = FindText(items, "当期");
  ASSERT_TRUE(title && top && month && legend);
  EXPECT_NEAR(title->baseline, 98.2, mm);
  EXPECT_NEAR(top->baseline, 114.4, mm);
  EXPECT_NEAR(month->baseline, 306.4, mm);
  EXPECT_NEAR(legend->baseline, 327.4, mm);
  // Start values that the first gridline replaces. If none were found, 1e9 and 0 would fail the
  // checks below.
  double gridTop = 1e9, gridBottom = 0, gridRight = 0;
  for (const Polyline& line : All<Polyline>(items))
    if (line.stroke.colour == 0xD9D9D9) {
      gridTop = std::min(gridTop, line.points[0].y);
      gridBottom = std::max(gridBottom, line.points[0].y);
      gridRight = std::max(gridRight, line.points[1].x);
    }
  EXPECT_NEAR(gridTop, 111.4, mm);
  EXPECT_NEAR(gridBottom, 292.5, mm);
  EXPECT_NEAR(gridRight, 399.3, mm);
  // The line keys of the legend: 5 font sizes long, their entries 55.5 pt apart.
  std::vector<Polyline> keys;
  // Keeps level strokes of two points that are longer than 20 and lie no higher than 10 above the
  // legend's baseline. The lowest gridline, near 292.5, is above 327.4 - 10 = 317.4 and so drops
  // out.
  for (const Polyline& line : All<Polyline>(items))
    if (line.points.size() == 2 && line.points[0].y > legend->baseline - 10 &&
        line.points[0].y == line.points[1].y && line.points[1].x - line.points[0].x > 20)
      keys.push_back(line);
  ASSERT_EQ(keys.size(), 3u);
  // A 9 point font at 77 % is 6.93 points, and five times that is 34.65, within the 0.5 allowed
  // around 34.9.
  EXPECT_NEAR(keys[0].points[1].x - keys[0].points[0].x, 34.9, 0.5);
  EXPECT_NEAR(keys[1].points[0].x - keys[0].points[0].x, 55.5, 1);
}

// The full-size test finds an 11 point title and a 2.5 point line, so half the scale has to give
// 5.5 and 1.25. The legend key's stroke has the same colour and is held to the same width.
TEST_F(TemplateCharts, ScaleShrinksTextAndLines) {
  const std::vector<Item> items = Lay(line_, 0.5);
  const TextRun* title = FindText(items, "月別推移");
  ASSERT_TRUE(title);
  EXPECT_DOUBLE_EQ(title->font.size, 5.5);
  for (const Polyline& line : All<Polyline>(items)) {
    if (line.stroke.colour == 0x2E75B6) {
      EXPECT_DOUBLE_EQ(line.stroke.width, 1.25);
    }
  }
}

// A chart part around `plotArea`'s inner XML, with `chart` added after the plot area.
std::string ChartXml(const std::string& plotArea, const std::string& chart = "") {
  // The empty c:layout leaves the placing to the automatic layout, and autoTitleDeleted keeps a
  // single series from lending its name as a title.
  return R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" )"
         R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart>)"
         R"(<c:autoTitleDeleted val="1"/><c:plotArea><c:layout/>)" +
         plotArea + "</c:plotArea>" + chart + "</c:chart></c:chartSpace>";
}

// The ids hold the parts together: each axis names the other in crossAx, and the chart group lists
// both. An axis added by a test needs an id of its own, such as the 3 in the second-axis case.
const std::string kAxes =
    R"(<c:catAx><c:axId val="1"/><c:axPos val="b"/><c:crossAx val="2"/></c:catAx>)"
    R"(<c:valAx><c:axId val="2"/><c:axPos val="l"/><c:crossAx val="1"/></c:valAx>)";

std::string LineChart(const std::string& series, const std::string& extra = "") {
  // `extra` lands inside lineChart after the series, where data labels for the whole group belong;
  // the axes follow as siblings of the closed element.
  return "<c:lineChart><c:grouping val=\"standard\"/>" + series + extra +
         R"(<c:axId val="1"/><c:axId val="2"/></c:lineChart>)" + kAxes;
}

// The series has no formatting, so it takes the automatic colour. Its reference has to match the
// key that SeriesLines fills, character for character.
const std::string kSeries = R"(<c:ser><c:idx val="0"/><c:order val="0"/><c:tx><c:v>A</c:v></c:tx>)"
                            R"(<c:val><c:numRef><c:f>S!$A$1:$E$1</c:f></c:numRef></c:val></c:ser>)";

// Each chart has one feature that is not drawn. CanDrawChart has to refuse it and give that
// feature's name in `why`, so the texts are compared exactly.
TEST(ChartLayout, NamesWhatItDoesNotDraw) {
  // Closes the bar chart as well as adding the axes, so it has to come last in the plot area.
  const std::string barAxes = R"(<c:axId val="1"/><c:axId val="2"/></c:barChart>)" + kAxes;
  struct Case {
    std::string xml;
    std::string why;
  };
  const Case cases[] = {
      {ChartXml(R"(<c:pieChart><c:varyColors val="1"/>)" + kSeries + "</c:pieChart>"), "円グラフ"},
      {ChartXml(R"(<c:barChart><c:barDir val="col"/><c:grouping val="stacked"/>)" + kSeries +
                R"(<c:overlap val="100"/>)" + barAxes),
       "積み上げグラフ"},
      {ChartXml(R"(<c:bar3DChart><c:barDir val="col"/>)" + kSeries + "</c:bar3DChart>" + kAxes),
       "3-D 棒グラフ"},
      {ChartXml(LineChart(R"(<c:ser><c:idx val="0"/><c:order val="0"/><c:trendline>)"
                          R"(<c:trendlineType val="linear"/></c:trendline></c:ser>)")),
       "近似曲線"},
      {ChartXml(LineChart(kSeries) +
                R"(<c:valAx><c:axId val="3"/><c:axPos val="r"/><c:crossAx val="1"/></c:valAx>)"),
       "第2軸"},
      {ChartXml(LineChart(kSeries, R"(<c:dLbls><c:showVal val="1"/></c:dLbls>)")), "データラベル"},
      {ChartXml(LineChart(R"(<c:ser><c:idx val="0"/><c:order val="0"/><c:spPr><a:gradFill/>)"
                          R"(</c:spPr></c:ser>)")),
       "グラデーションの塗りつぶし"},
      {ChartXml(LineChart(kSeries) + R"(<c:dTable><c:showKeys val="1"/></c:dTable>)"),
       "グラフのデータテーブル"},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml.c_str())) << c.xml;
    // Declared anew for each case, so a name left from the case before cannot pass for this one's.
    std::string why;
    EXPECT_FALSE(CanDrawChart(doc.first_child(), &why)) << c.why;
    EXPECT_EQ(why, c.why);
  }
  // Hidden data labels are no data labels.
  pugi::xml_document plain;
  ASSERT_TRUE(plain.load_string(
      ChartXml(LineChart(kSeries, R"(<c:dLbls><c:showVal val="0"/></c:dLbls>)")).c_str()));
  std::string why;
  EXPECT_TRUE(CanDrawChart(plain.first_child(), &why)) << why;
}

// The points of the one series of `chart` over values A1:E1, as lines.
std::vector<Polyline> SeriesLines(const std::string& chart, const std::vector<CellValue>& values,
                                  std::vector<bool> hidden = {}) {
  pugi::xml_document doc;
  // A fatal ASSERT is not possible here, as googletest allows it only in functions that return
  // void.
  EXPECT_TRUE(doc.load_string(chart.c_str()));
  FakeSource source;
  source.ranges["S!$A$1:$E$1"] = {values, hidden};
  FixedFonts fonts;
  std::vector<Item> items;
  LayoutChart(doc.first_child(), source, fonts, {0, 0, 300, 200}, 1, items);
  // None of the charts passed in has a legend, so no key's stroke adds to the lines counted.
  std::vector<Polyline> lines;
  for (const Polyline& line : All<Polyline>(items))
    if (line.stroke.colour == 0x4472C4) lines.push_back(line);  // accent1: the automatic colour
  return lines;
}

// The third of five values is blank. Each rule shows in the number of lines and points: two lines
// of two for gap, one of four for span, and one of five for zero.
TEST(ChartLayout, GapsFollowTheBlanksRuleAndNaIsSkipped) {
  const std::vector<CellValue> values = {
      CellValue::Number(1), CellValue::Number(2), {}, CellValue::Number(4), CellValue::Number(5)};
  const auto gap =
      SeriesLines(ChartXml(LineChart(kSeries), R"(<c:dispBlanksAs val="gap"/>)"), values);
  ASSERT_EQ(gap.size(), 2u);
  EXPECT_EQ(gap[0].points.size(), 2u);
  EXPECT_EQ(gap[1].points.size(), 2u);
  const auto span =
      SeriesLines(ChartXml(LineChart(kSeries), R"(<c:dispBlanksAs val="span"/>)"), values);
  ASSERT_EQ(span.size(), 1u);
  EXPECT_EQ(span[0].points.size(), 4u);
  const auto zero =
      SeriesLines(ChartXml(LineChart(kSeries), R"(<c:dispBlanksAs val="zero"/>)"), values);
  ASSERT_EQ(zero.size(), 1u);
  ASSERT_EQ(zero[0].points.size(), 5u);
  EXPECT_GT(zero[0].points[2].y, zero[0].points[1].y);  // down to 0

  // #N/A is left out and the line goes on, whatever the blanks rule.
  std::vector<CellValue> na = values;
  // The error takes the blank's place under the gap rule, which split the line above. One line of
  // four points shows that it does not count as a blank.
  na[2] = CellValue::Error("#N/A");
  const auto skipped =
      SeriesLines(ChartXml(LineChart(kSeries), R"(<c:dispBlanksAs val="gap"/>)"), na);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].points.size(), 4u);
  // A point at the very start: the line begins at the second category.
  EXPECT_LT(skipped[0].points[0].x, skipped[0].points[1].x);
}

// The second of five cells is hidden. When only visible cells are plotted its point is gone, but
// the line stays in one piece of four points and does not break there.
TEST(ChartLayout, HiddenCellsLeaveOnlyWhenVisibleCellsArePlotted) {
  const std::vector<CellValue> values = Numbers({1, 2, 3, 4, 5});
  const std::vector<bool> hidden = {false, true, false, false, false};
  const auto visible =
      SeriesLines(ChartXml(LineChart(kSeries), R"(<c:plotVisOnly val="1"/>)"), values, hidden);
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].points.size(), 4u);
  // Without plotVisOnly the application plots hidden cells too.
  const auto all = SeriesLines(ChartXml(LineChart(kSeries)), values, hidden);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].points.size(), 5u);
}

}  // namespace
}  // namespace rimbalo::render
