#include "generate/PerCompany.h"

#include "generate/Progress.h"

#include "generate/SheetFilling.h"
#include "generate/Utf8Path.h"

namespace rimbalo {
namespace {

// Fills sheet `index` with `kind` of `row` and colours its tab; the fill's label, empty
// when the fill failed. Throws for the sheet and tab calls themselves.
std::string FillAndColour(Sheets& sheets, int16_t index, int row, FigureKind kind, uint32_t colour,
                          GenerationContext& context) {
  auto sheet = sheets.Item(index);
  const std::string label = FillCompanySheet(*sheet, row, kind, context);
  sheet->GetTab()->PutColor(static_cast<double>(colour));
  return label;
}

}  // namespace

bool SaveOrExport(Workbook& workbook, const std::string& fileName, bool asWorkbook,
                  GenerationContext& context) {
  const std::filesystem::path file = context.settings.OutputFolder / PathFromUtf8(fileName);
  try {
    if (asWorkbook) {
      // An existing file is never replaced: the backend refuses, so two companies with the
      // same label cannot overwrite each other's output.
      workbook.SaveAs(file);
    } else {
      workbook.ExportAsFixedFormat(file);
      ++context.exports.count;
      context.exports.lastFile = file;
    }
    return true;
  } catch (const AutomationError& error) {
    context.failedFiles.Add(context.messages, file, error.what());
    return false;
  }
}

bool SaveByFileType(Workbook& workbook, const std::string& stem, GenerationContext& context) {
  switch (context.settings.FileType) {
    case 0:
      return SaveOrExport(workbook, stem + ".xlsx", true, context);
    case 1:
      return SaveOrExport(workbook, stem + ".pdf", false, context);
    default:
      SaveOrExport(workbook, stem + ".xlsx", true, context);
      return SaveOrExport(workbook, stem + ".pdf", false, context);
  }
}

bool GeneratePerCompany(Workbook& workbook, Sheets& sheets, GenerationContext& context) {
  const GenerationSettings& settings = context.settings;
  const int rows = context.table.RowCount();
  context.progress.BeginPhase(RunPhase::Companies);
  context.progress.SetRange(0, settings.CheckedCount);
  context.progress.SetPosition(0);
  bool result = false;
  int finished = 0;
  try {
    for (int row = 0; row < rows; ++row) {
      if (!context.table.IsChecked(row)) continue;
      // A stop takes effect between companies, so every file made is whole.
      if (context.progress.StopRequested()) return false;
      std::string label =
          FillAndColour(sheets, 1, row, FigureKind::Sales, settings.TabCol1, context);
      if (label.empty()) continue;
      label = FillAndColour(sheets, 2, row, FigureKind::OrdinaryProfit, settings.TabCol2, context);
      if (label.empty()) continue;
      result = SaveByFileType(workbook, label, context);
      context.progress.SetPosition(++finished);
    }
  } catch (const AutomationError& error) {
    // The loop's own calls failed: stop where we are, the bar keeps its position.
    ReportAutomationError(context.messages, error);
    return false;
  }
  context.progress.SetPosition(0);
  return result;
}

}  // namespace rimbalo
