// One sheet of the template: the company label, title, two charts and the comparison table,
// set up to print as one A4 landscape page.
#pragma once

#include <optional>
#include <string>

#include <xlsxwriter.h>

#include "res/template/CachedResults.h"
#include "res/template/SheetInput.h"
#include "res/template/TemplateStyles.h"

namespace rimbalo {

class TemplateSheet {
 public:
  // Adds a worksheet with the given tab name to the workbook; title heads the page.
  TemplateSheet(lxw_workbook* workbook, const TemplateStyles& styles, std::string name,
                std::string title);

  // Writes everything on the sheet, with the given contents in the program's input cells.
  void Write(const SheetInput& input);

 private:
  // Sets the column widths and row heights the layout is measured in.
  void SetUpGrid();
  // Writes B1, the title, the units note and N31.
  void WriteHeading(const SheetInput& input);
  // Writes the month row and every row of the table with its formulas and cached results.
  void WriteTable(const SheetInput& input);
  // Writes a row label in column B.
  void WriteLabel(lxw_row_t row, const char* text, bool first);
  // Writes one input row (当期, 前期 or 前々期) and its total.
  void WriteInputRow(lxw_row_t row, const SheetInput& input, int period, bool first);
  // Writes a formula whose cached result is a number.
  void WriteFormula(lxw_row_t row, lxw_col_t col, const std::string& formula, lxw_format* format,
                    double result);
  // Writes a formula whose cached result is a number, or blank when there is none.
  void WriteFormulaOrBlank(lxw_row_t row, lxw_col_t col, const std::string& formula,
                           lxw_format* format, std::optional<double> result);
  // Writes the hidden row the trend chart draws the current year from, and the months so far.
  void WriteChartRow(const CachedResults& results);
  // Shows nothing in the input row's months that have not come yet.
  void HideMonthsToCome(lxw_row_t row);
  // Adds the monthly trend chart and the cumulative chart over rows 3 to 30.
  void WriteCharts();
  // Styles a chart's title, axes, legend and area the same way for both charts.
  void StyleChart(lxw_chart* chart, const char* title);
  // Places a chart so that it fills the given columns over the chart rows.
  void PlaceChart(lxw_chart* chart, lxw_col_t firstCol, lxw_col_t lastCol);
  // A4 landscape, one page, print area B1:O43, centred horizontally.
  void SetUpPage();

  lxw_workbook* workbook_;
  const TemplateStyles& styles_;
  std::string name_;
  std::string title_;
  lxw_worksheet* sheet_;
};

}  // namespace rimbalo
