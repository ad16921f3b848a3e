#include "generate/PerCompany.h"

#include "data/NameCleaning.h"
#include "generate/AutomationError.h"
#include "generate/Saving.h"
#include "generate/SheetFilling.h"
#include "shared/Progress.h"

namespace rimbalo {
namespace {

// Fills sheet `index` with `kind` of `row` and colours its tab; false when the fill failed
// (reported). Throws for the sheet and tab calls themselves.
bool FillAndColour(Sheets& sheets, int16_t index, int row, FigureKind kind, Colour colour,
                   GenerationContext& context) {
  auto sheet = sheets.Item(index);
  const bool filled = FillCompanySheet(*sheet, row, kind, context);
  sheet->GetTab()->PutColor(static_cast<double>(colour.Bgr()));
  return filled;
}

}  // namespace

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
      context.inHand = CompanyLabel(context.table, row);
      // A company whose sheets could not be filled has its files not made.
      const int files = settings.FileType == OutputKind::WorkbookAndPdf ? 2 : 1;
      if (!FillAndColour(sheets, 1, row, FigureKind::Sales, settings.TabCol1, context) ||
          !FillAndColour(sheets, 2, row, FigureKind::OrdinaryProfit, settings.TabCol2, context)) {
        context.failedFiles.CountShown(files);
        continue;
      }
      // The cells keep control characters; a file name may not.
      result =
          SaveByFileType(workbook, RemoveControlChars(CompanyLabel(context.table, row)), context);
      context.progress.SetPosition(++finished);
    }
  } catch (const AutomationError& error) {
    // The loop's own calls failed: stop where we are, the bar keeps its position.
    ReportAutomationError(context.messages, error);
    return false;
  }
  context.inHand.clear();
  context.progress.SetPosition(0);
  return result;
}

}  // namespace rimbalo
