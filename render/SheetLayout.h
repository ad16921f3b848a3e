#pragma once
#include <functional>
#include <string>
#include <vector>

#include "render/ChartLayout.h"
#include "render/DisplayList.h"
#include "render/FontCatalogue.h"
#include "render/SheetModel.h"
#include "xlsx/Workbook.h"

// The print area of a sheet model into pages, as the spreadsheet application prints it.

namespace rimbalo::render {

// What layout asks of the workbook beyond the model: conditional formats' formulas, and
// the charts' data.
struct SheetContext {
  // The value of a conditional format's formula written for `anchor`, applied to `cell`.
  std::function<xlsx::CellValue(const std::string& formula, const std::string& anchor,
                                const std::string& cell)>
      evaluate;
  pugi::xml_node drawing;
  std::vector<std::pair<std::string, pugi::xml_node>> charts;
  const ChartSource* chartSource = nullptr;
};

// The fit-to-page scale in percent of `model`'s print areas (the page setup's own scale when
// it does not fit to pages).
int PrintScale(const SheetModel& model);

std::vector<Page> LayoutModel(const SheetModel& model, const SheetContext& context,
                              const FontCatalogue& fonts);

// The chart source over a workbook whose charts sit on worksheet `sheet`.
class WorkbookChartSource : public ChartSource {
 public:
  WorkbookChartSource(xlsx::Workbook& book, int sheet, const SheetModel& model,
                      pugi::xml_node theme, const FontCatalogue& fonts);
  ~WorkbookChartSource() override;
  std::vector<xlsx::CellValue> Values(std::string_view reference,
                                      std::vector<bool>* hidden) const override;
  std::string FormatCode(std::string_view reference) const override;
  Rgb ThemeColour(std::string_view scheme) const override;
  std::string ThemeMinorFont() const override;

 private:
  // The model of the sheet `reference` names and the range in it; nullptr when unknown.
  const SheetModel* Resolve(std::string_view reference, CellRange& range) const;

  xlsx::Workbook& book_;
  int sheet_;
  const SheetModel& model_;
  pugi::xml_node theme_;
  const FontCatalogue& fonts_;
  mutable std::vector<std::pair<int, std::unique_ptr<SheetModel>>> others_;
};

}  // namespace rimbalo::render
