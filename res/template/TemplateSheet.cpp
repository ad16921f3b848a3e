#include "res/template/TemplateSheet.h"

#include <array>
#include <optional>
#include <utility>

#include "res/template/CachedResults.h"
#include "res/template/TemplateLayout.h"

namespace rimbalo {

using namespace layout;

namespace {

constexpr double kWidthMargin = 1.5;
constexpr double kWidthLabel = 11.5;
constexpr double kWidthMonth = 9.63;
constexpr double kWidthTotal = 11.0;

constexpr double kHeightCompanyLabel = 30;
constexpr double kHeightTitle = 21;
constexpr double kHeightChartRow = 12;
constexpr double kHeightNote = 18;
constexpr double kHeightTable = 16.5;
constexpr double kHeightSpacer = 6;

constexpr int kChartPadding = 4;  // pixels between a chart and the cells' edges

// The colours of 当期, 前期 and 前々期 in both charts.
constexpr std::array<lxw_color_t, 3> kSeriesColour = {0x2E75B6, 0xED7D31, 0x8C8C8C};
constexpr std::array<const char*, 3> kSeriesName = {"当期", "前期", "前々期"};

// The column's letter (the sheet uses A to O only).
char ColumnLetter(lxw_col_t col) {
  return static_cast<char>('A' + col);
}

// A relative A1 address such as C33.
std::string Cell(lxw_row_t row, lxw_col_t col) {
  return std::string(1, ColumnLetter(col)) + std::to_string(row + 1);
}

// The column's width in characters as the layout sets it.
double ColumnWidth(lxw_col_t col) {
  if (col == kColMargin) return kWidthMargin;
  if (col == kColLabel) return kWidthLabel;
  if (col == kColTotal) return kWidthTotal;
  return kWidthMonth;
}

// The column's width in pixels, as the spreadsheet converts it with its default font.
int ColumnPixels(lxw_col_t col) {
  const double width = ColumnWidth(col);
  if (width < 1) return static_cast<int>(width * 12 + 0.5);
  return static_cast<int>(width * 7 + 0.5) + 5;
}

// A row height in points, in pixels.
int RowPixels(double points) {
  return static_cast<int>(points * 4.0 / 3.0);
}

}  // namespace

TemplateSheet::TemplateSheet(lxw_workbook* workbook, const TemplateStyles& styles, std::string name,
                             std::string title)
    : workbook_(workbook),
      styles_(styles),
      name_(std::move(name)),
      title_(std::move(title)),
      sheet_(workbook_add_worksheet(workbook, name_.c_str())) {}

void TemplateSheet::Write(const SheetInput& input) {
  SetUpGrid();
  WriteHeading(input);
  WriteTable(input);
  WriteCharts();
  SetUpPage();
}

void TemplateSheet::SetUpGrid() {
  for (lxw_col_t col = kColMargin; col <= kColTotal; ++col)
    worksheet_set_column(sheet_, col, col, ColumnWidth(col), nullptr);
  worksheet_set_row(sheet_, kRowCompanyLabel, kHeightCompanyLabel, nullptr);
  worksheet_set_row(sheet_, kRowTitle, kHeightTitle, nullptr);
  for (lxw_row_t row = kRowChartTop; row <= kRowChartBottom; ++row)
    worksheet_set_row(sheet_, row, kHeightChartRow, nullptr);
  worksheet_set_row(sheet_, kRowAsOf, kHeightNote, nullptr);
  for (lxw_row_t row = kRowMonths; row <= kRowLast; ++row)
    worksheet_set_row(sheet_, row, row == kRowSpacer ? kHeightSpacer : kHeightTable, nullptr);
}

void TemplateSheet::WriteHeading(const SheetInput& input) {
  // The label spans the charts' full width, so its alignment moves it over the left chart,
  // the middle or the right chart.
  worksheet_merge_range(sheet_, kRowCompanyLabel, kColLabel, kRowCompanyLabel, kColTotal,
                        input.label.c_str(), styles_.companyLabel);
  worksheet_write_string(sheet_, kRowTitle, kColLabel, title_.c_str(), styles_.title);
  worksheet_write_string(sheet_, kRowAsOf, kColLabel, "（単位：千円）", styles_.note);
  // N31 spans the total column too, so the as-of text ends flush with the table's right edge.
  worksheet_merge_range(sheet_, kRowAsOf, kColLastMonth, kRowAsOf, kColTotal, input.asOf.c_str(),
                        styles_.asOf);
}

void TemplateSheet::WriteLabel(lxw_row_t row, const char* text, bool first) {
  worksheet_write_string(sheet_, row, kColLabel, text, first ? styles_.labelFirst : styles_.label);
}

void TemplateSheet::WriteInputRow(lxw_row_t row, const SheetInput& input, int period, bool first) {
  lxw_format* format = first ? styles_.amountFirst : styles_.amount;
  for (int m = 0; m < kMonths; ++m) {
    const lxw_col_t col = kColFirstMonth + m;
    if (input.hasFigures)
      worksheet_write_number(sheet_, row, col, input.figures[period][m], format);
    else
      worksheet_write_blank(sheet_, row, col, format);
  }
  const CachedResults results(input.figures);
  WriteFormula(row, kColTotal,
               "SUM(" + Cell(row, kColFirstMonth) + ":" + Cell(row, kColLastMonth) + ")",
               first ? styles_.amountTotalFirst : styles_.amountTotal,
               input.hasFigures ? results.Total(period) : 0);
}

void TemplateSheet::WriteFormula(lxw_row_t row, lxw_col_t col, const std::string& formula,
                                 lxw_format* format, double result) {
  worksheet_write_formula_num(sheet_, row, col, formula.c_str(), format, result);
}

void TemplateSheet::WriteFormulaOrBlank(lxw_row_t row, lxw_col_t col, const std::string& formula,
                                        lxw_format* format, std::optional<double> result) {
  if (result)
    worksheet_write_formula_num(sheet_, row, col, formula.c_str(), format, *result);
  else
    worksheet_write_formula_str(sheet_, row, col, formula.c_str(), format, "");
}

void TemplateSheet::WriteTable(const SheetInput& input) {
  const CachedResults results(input.figures);
  // A year not over yet has 0 in the months still to come; every current-year result past
  // its last month stays blank, so nothing plunges to 0 or turns into a loss.
  const std::string soFar = "$O$" + std::to_string(kRowChartCurrent + 1);
  const auto come = [&](int m) { return std::to_string(m + 1) + "<=" + soFar; };
  const auto ifCome = [](bool come, double value) {
    return come ? std::optional<double>(value) : std::nullopt;
  };
  const auto ratio = [&](bool come, double current, double previous) {
    return come ? CachedResults::Ratio(current, previous) : std::nullopt;
  };

  // Row 32: month numbers, shown as 4月 by the number format, and the total's heading.
  worksheet_write_string(sheet_, kRowMonths, kColLabel, "月", styles_.headCorner);
  for (int m = 0; m < kMonths; ++m)
    worksheet_write_number(sheet_, kRowMonths, kColFirstMonth + m,
                           (input.firstMonth - 1 + m) % 12 + 1, styles_.headMonth);
  worksheet_write_string(sheet_, kRowMonths, kColTotal, "合計", styles_.headTotal);

  // Monthly comparison. The totals are compared only for a whole year: the cumulative rows
  // compare the year so far.
  WriteLabel(kRowCurrent, "当期", true);
  WriteInputRow(kRowCurrent, input, 0, true);
  HideMonthsToCome(kRowCurrent);
  WriteLabel(kRowPrevious, "前期", false);
  WriteInputRow(kRowPrevious, input, 1, false);
  WriteLabel(kRowDifference, "前年差", false);
  WriteLabel(kRowRatio, "前年比", false);
  for (lxw_col_t col = kColFirstMonth; col <= kColTotal; ++col) {
    const bool total = col == kColTotal;
    const int m = total ? kMonths - 1 : col - kColFirstMonth;
    const bool came = results.HasCome(m);
    const double current = total ? results.Total(0) : results.Figure(0, m);
    const double previous = total ? results.Total(1) : results.Figure(1, m);
    const std::string cur = Cell(kRowCurrent, col);
    const std::string prev = Cell(kRowPrevious, col);
    WriteFormulaOrBlank(kRowDifference, col, "IF(" + come(m) + "," + cur + "-" + prev + ",\"\")",
                        total ? styles_.amountTotal : styles_.amount,
                        ifCome(came, current - previous));
    WriteFormulaOrBlank(
        kRowRatio, col, "IF(AND(" + come(m) + "," + prev + ">0)," + cur + "/" + prev + ",\"\")",
        total ? styles_.percentTotal : styles_.percent, ratio(came, current, previous));
  }

  // Cumulative comparison. Its total column would only repeat December's figure, so it
  // stays empty.
  WriteLabel(kRowCumCurrent, "当期累計", true);
  WriteLabel(kRowCumPrevious, "前期累計", false);
  WriteLabel(kRowCumDifference, "累計前年差", false);
  WriteLabel(kRowCumRatio, "累計前年比", false);
  const std::string firstCur = "$" + Cell(kRowCurrent, kColFirstMonth);
  const std::string firstPrev = "$" + Cell(kRowPrevious, kColFirstMonth);
  for (int m = 0; m < kMonths; ++m) {
    const lxw_col_t col = kColFirstMonth + m;
    const bool came = results.HasCome(m);
    const double current = results.Cumulative(0, m);
    const double previous = results.Cumulative(1, m);
    const std::string cumCur = Cell(kRowCumCurrent, col);
    const std::string cumPrev = Cell(kRowCumPrevious, col);
    WriteFormulaOrBlank(
        kRowCumCurrent, col,
        "IF(" + come(m) + ",SUM(" + firstCur + ":" + Cell(kRowCurrent, col) + "),\"\")",
        styles_.amountFirst, ifCome(came, current));
    WriteFormula(kRowCumPrevious, col, "SUM(" + firstPrev + ":" + Cell(kRowPrevious, col) + ")",
                 styles_.amount, previous);
    WriteFormulaOrBlank(kRowCumDifference, col,
                        "IF(" + come(m) + "," + cumCur + "-" + cumPrev + ",\"\")", styles_.amount,
                        ifCome(came, current - previous));
    WriteFormulaOrBlank(
        kRowCumRatio, col,
        "IF(AND(" + come(m) + "," + cumPrev + ">0)," + cumCur + "/" + cumPrev + ",\"\")",
        styles_.percent, ratio(came, current, previous));
  }
  worksheet_write_blank(sheet_, kRowCumCurrent, kColTotal, styles_.emptyTotalFirst);
  for (lxw_row_t row = kRowCumPrevious; row <= kRowCumRatio; ++row)
    worksheet_write_blank(sheet_, row, kColTotal, styles_.emptyTotal);

  // The year before, kept apart since the comparison above is between the last two years.
  WriteLabel(kRowBeforePrevious, "前々期", false);
  WriteInputRow(kRowBeforePrevious, input, 2, false);
  WriteLabel(kRowCumBeforePrevious, "前々期累計", false);
  const std::string firstBefore = "$" + Cell(kRowBeforePrevious, kColFirstMonth);
  for (int m = 0; m < kMonths; ++m) {
    const lxw_col_t col = kColFirstMonth + m;
    WriteFormula(kRowCumBeforePrevious, col,
                 "SUM(" + firstBefore + ":" + Cell(kRowBeforePrevious, col) + ")", styles_.amount,
                 results.Cumulative(2, m));
  }
  worksheet_write_blank(sheet_, kRowCumBeforePrevious, kColTotal, styles_.emptyTotal);

  WriteChartRow(results);
}

void TemplateSheet::WriteChartRow(const CachedResults& results) {
  const std::string first = Cell(kRowCurrent, kColFirstMonth);
  const std::string last = Cell(kRowCurrent, kColLastMonth);
  // The last month whose figure is not 0 ends the year so far: a real 0 before it stays 0.
  // SUMPRODUCT makes both readers evaluate the comparison over the whole row.
  WriteFormula(kRowChartCurrent, kColTotal,
               "SUMPRODUCT(MAX((" + first + ":" + last + "<>0)*(COLUMN(" + first + ":" + last +
                   ")-COLUMN(" + first + ")+1)))",
               nullptr, results.MonthsSoFar());
  worksheet_write_string(sheet_, kRowChartCurrent, kColLabel, "当期（グラフ用）", nullptr);
  const std::string soFar = "$O$" + std::to_string(kRowChartCurrent + 1);
  for (int m = 0; m < kMonths; ++m) {
    const lxw_col_t col = kColFirstMonth + m;
    // #N/A leaves a gap in a line in both readers, where a blank text would be drawn as 0.
    const std::string formula =
        "IF(" + std::to_string(m + 1) + "<=" + soFar + "," + Cell(kRowCurrent, col) + ",NA())";
    if (results.HasCome(m))
      WriteFormula(kRowChartCurrent, col, formula, nullptr, results.Figure(0, m));
    else
      worksheet_write_formula_str(sheet_, kRowChartCurrent, col, formula.c_str(), nullptr, "#N/A");
  }
  lxw_row_col_options hidden = {};
  hidden.hidden = LXW_TRUE;
  worksheet_set_row_opt(sheet_, kRowChartCurrent, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
}

void TemplateSheet::HideMonthsToCome(lxw_row_t row) {
  // The 0 the program writes for a month still to come is not a figure: shown as nothing.
  lxw_conditional_format rule = {};
  rule.type = LXW_CONDITIONAL_TYPE_FORMULA;
  const std::string first = Cell(row, kColFirstMonth);
  const std::string formula =
      "=COLUMN(" + first + ")-COLUMN($" + first + ")+1>$O$" + std::to_string(kRowChartCurrent + 1);
  rule.value_string = const_cast<char*>(formula.c_str());
  rule.format = styles_.hidden;
  worksheet_conditional_format_range(sheet_, row, kColFirstMonth, row, kColLastMonth, &rule);
}

void TemplateSheet::WriteCharts() {
  lxw_chart* trend = workbook_add_chart(workbook_, LXW_CHART_LINE);
  // The current year through its chart row, so months still to come leave the line.
  const std::array<lxw_row_t, 3> trendRows = {kRowChartCurrent, kRowPrevious, kRowBeforePrevious};
  const std::array<uint8_t, 3> markers = {LXW_CHART_MARKER_CIRCLE, LXW_CHART_MARKER_SQUARE,
                                          LXW_CHART_MARKER_TRIANGLE};
  const std::array<float, 3> widths = {2.5f, 2.0f, 1.5f};
  for (int p = 0; p < 3; ++p) {
    lxw_chart_series* series = chart_add_series(trend, nullptr, nullptr);
    chart_series_set_name(series, kSeriesName[p]);
    chart_series_set_categories(series, name_.c_str(), kRowMonths, kColFirstMonth, kRowMonths,
                                kColLastMonth);
    chart_series_set_values(series, name_.c_str(), trendRows[p], kColFirstMonth, trendRows[p],
                            kColLastMonth);
    lxw_chart_line line = {};
    line.color = kSeriesColour[p];
    line.width = widths[p];
    if (p == 2) line.dash_type = LXW_CHART_LINE_DASH_DASH;
    chart_series_set_line(series, &line);
    chart_series_set_marker_type(series, markers[p]);
    chart_series_set_marker_size(series, 5);
    lxw_chart_fill markerFill = {};
    markerFill.color = kSeriesColour[p];
    chart_series_set_marker_fill(series, &markerFill);
    lxw_chart_line markerLine = {};
    markerLine.color = kSeriesColour[p];
    chart_series_set_marker_line(series, &markerLine);
  }
  // The chart row is hidden. A month still to come is #N/A: the spreadsheet application
  // leaves it out of a line; LibreOffice takes it for a missing value, drawn as 0 unless
  // missing values continue the line, which past the last month draws nothing.
  chart_show_hidden_data(trend);
  chart_show_blanks_as(trend, LXW_CHART_BLANKS_AS_CONNECTED);
  StyleChart(trend, "月別推移");
  PlaceChart(trend, kColTrendChartFirst, kColTrendChartLast);

  lxw_chart* cumulative = workbook_add_chart(workbook_, LXW_CHART_COLUMN);
  const std::array<lxw_row_t, 3> cumRows = {kRowCumCurrent, kRowCumPrevious, kRowCumBeforePrevious};
  for (int p = 0; p < 3; ++p) {
    lxw_chart_series* series = chart_add_series(cumulative, nullptr, nullptr);
    chart_series_set_name(series, kSeriesName[p]);
    chart_series_set_categories(series, name_.c_str(), kRowMonths, kColFirstMonth, kRowMonths,
                                kColLastMonth);
    chart_series_set_values(series, name_.c_str(), cumRows[p], kColFirstMonth, cumRows[p],
                            kColLastMonth);
    lxw_chart_fill fill = {};
    fill.color = kSeriesColour[p];
    chart_series_set_fill(series, &fill);
    lxw_chart_line border = {};
    border.none = LXW_TRUE;
    chart_series_set_line(series, &border);
  }
  chart_set_series_gap(cumulative, 60);
  chart_set_series_overlap(cumulative, -5);
  StyleChart(cumulative, "累計推移");
  PlaceChart(cumulative, kColCumChartFirst, kColCumChartLast);
}

void TemplateSheet::StyleChart(lxw_chart* chart, const char* title) {
  lxw_chart_font titleFont = {};
  titleFont.name = const_cast<char*>(TemplateStyles::kFontName);
  titleFont.charset = TemplateStyles::kFontCharset;
  titleFont.size = 11;
  titleFont.bold = LXW_TRUE;
  chart_title_set_name(chart, title);
  chart_title_set_name_font(chart, &titleFont);

  lxw_chart_font small = {};
  small.name = const_cast<char*>(TemplateStyles::kFontName);
  small.charset = TemplateStyles::kFontCharset;
  small.size = 9;
  chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
  chart_legend_set_font(chart, &small);

  // The month row holds plain numbers; the axis shows them as 4月 itself, since LibreOffice
  // ignores a number format taken over from the cells.
  chart_axis_set_num_format(chart->x_axis, "0\"月\"");
  chart_axis_set_num_font(chart->x_axis, &small);
  // Month names stay under the plot even when losses take the lines below zero.
  chart_axis_set_label_position(chart->x_axis, LXW_CHART_AXIS_LABEL_POSITION_LOW);
  chart_axis_set_num_format(chart->y_axis, "#,##0");
  chart_axis_set_num_font(chart->y_axis, &small);
  lxw_chart_line grid = {};
  grid.color = 0xD9D9D9;
  grid.width = 0.75f;
  chart_axis_major_gridlines_set_line(chart->y_axis, &grid);
  lxw_chart_line noLine = {};
  noLine.none = LXW_TRUE;
  chart_axis_set_line(chart->y_axis, &noLine);

  lxw_chart_line frame = {};
  frame.color = 0xBFBFBF;
  frame.width = 0.75f;
  chart_chartarea_set_line(chart, &frame);
}

void TemplateSheet::PlaceChart(lxw_chart* chart, lxw_col_t firstCol, lxw_col_t lastCol) {
  int width = 0;
  for (lxw_col_t col = firstCol; col <= lastCol; ++col) width += ColumnPixels(col);
  const int height = (kRowChartBottom - kRowChartTop + 1) * RowPixels(kHeightChartRow);
  lxw_chart_options options = {};
  options.x_offset = kChartPadding;
  options.y_offset = kChartPadding;
  options.x_scale = (width - 2 * kChartPadding) / 480.0;
  options.y_scale = (height - 2 * kChartPadding) / 288.0;
  worksheet_insert_chart_opt(sheet_, kRowChartTop, firstCol, chart, &options);
}

void TemplateSheet::SetUpPage() {
  worksheet_set_landscape(sheet_);
  worksheet_set_paper(sheet_, 9);  // A4
  worksheet_set_margins(sheet_, 0.4, 0.4, 0.5, 0.5);
  worksheet_center_horizontally(sheet_);
  worksheet_fit_to_pages(sheet_, 1, 1);
  worksheet_print_area(sheet_, kRowCompanyLabel, kColLabel, kRowLast, kColTotal);
  worksheet_gridlines(sheet_, LXW_HIDE_ALL_GRIDLINES);
}

}  // namespace rimbalo
