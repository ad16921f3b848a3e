#include "generate/AllInOne.h"

#include <cstdio>
#include <vector>

#include "base/Utf8Text.h"
#include "data/NameCleaning.h"
#include "generate/AutomationError.h"
#include "generate/Saving.h"
#include "generate/SheetFilling.h"

namespace rimbalo {
namespace {

// The longest sheet name the spreadsheet accepts, in UTF-16 units as its check counts.
constexpr long kMaxSheetNameUnits = 31;

std::vector<int> CheckedRows(const CompanyTable& table) {
  std::vector<int> rows;
  for (int row = 0; row < table.RowCount(); ++row) {
    if (table.IsChecked(row)) rows.push_back(row);
  }
  return rows;
}

// Makes the 2n sheets out of the template's two, in the order of the method.
// False when the user asked to stop.
bool CopySheets(Worksheet& sales, Worksheet& profit, int companies, bool byCompany,
                Progress& progress) {
  progress.BeginPhase(RunPhase::SheetCopies);
  progress.SetRange(0, 2 * companies - 2);
  progress.SetPosition(0);
  if (byCompany) {
    for (int j = 0; j < companies - 1; ++j) {
      if (progress.StopRequested()) return false;
      profit.Copy(profit);
      progress.SetPosition(2 * j);
      sales.Copy(profit);
      progress.SetPosition(2 * j + 1);
    }
  } else {
    for (int j = 0; j < companies - 1; ++j) {
      if (progress.StopRequested()) return false;
      profit.Copy(profit);
      progress.SetPosition(j);
    }
    for (int j = 0; j < companies - 1; ++j) {
      if (progress.StopRequested()) return false;
      sales.Copy(sales);
      progress.SetPosition(companies - 1 + j);
    }
  }
  progress.SetPosition(0);
  return true;
}

// Names, fills and colours sheet `index` for `row` and `kind`.
void FillSheet(Sheets& sheets, int index, int row, FigureKind kind, GenerationContext& context) {
  const GenerationSettings& settings = context.settings;
  const bool sales = kind == FigureKind::Sales;
  auto sheet = sheets.Item(static_cast<int16_t>(index));
  sheet->PutName(SheetTabName(context.table, row, settings.TabName, sales));
  FillCompanySheet(*sheet, row, kind, context);
  sheet->GetTab()->PutColor(
      static_cast<double>((sales ? settings.TabCol1 : settings.TabCol2).Bgr()));
}

}  // namespace

std::string SheetTabName(const CompanyTable& table, int row, TabNaming naming, bool sales) {
  std::string base;
  if (naming == TabNaming::Code) {
    base = table.CellText(row, kCodeColumn);
  } else if (naming == TabNaming::Name) {
    base = table.CellText(row, kNameColumn);
  } else {
    base = CompanyLabel(table, row);
  }
  base = RemoveControlChars(base);  // the cell keeps them; a tab name may not
  // The label gives way so the suffix always survives: cutting after it would give a
  // long label's two sheets the same name.
  const std::string suffix = sales ? "(売)" : "(経)";
  return CutToUtf16Units(base, kMaxSheetNameUnits - Utf16Length(suffix)) + suffix;
}

std::string AllInOneStem(std::string_view firstName, int companies, Arrangement houhou) {
  std::string stem(firstName);
  if (companies > 1) {
    char others[32];
    std::snprintf(others, sizeof others, "_他%d社", companies - 1);
    stem += others;
  }
  stem += houhou == Arrangement::AllByCompany ? "(会社ごと)" : "(種別ごと)";
  return stem;
}

bool GenerateAllInOne(Workbook& workbook, Sheets& sheets, GenerationContext& context) {
  const bool byCompany = context.settings.Houhou == Arrangement::AllByCompany;
  // The sheets follow the rows actually checked, so the count cannot disagree with them.
  const std::vector<int> rows = CheckedRows(context.table);
  const int n = static_cast<int>(rows.size());
  Progress& progress = context.progress;
  try {
    {
      // A header that could not be written has been reported; copies of a sheet without
      // it would carry the fault into every company's pages.
      auto sales = sheets.Item(1);
      if (!WriteSheetHeader(*sales, context)) return false;
      auto profit = sheets.Item(2);
      if (!WriteSheetHeader(*profit, context)) return false;
      // A stopped run saves nothing: one workbook for all is finished only as a whole.
      if (n > 1 && !CopySheets(*sales, *profit, n, byCompany, progress)) return false;
    }
    progress.BeginPhase(RunPhase::Companies);
    progress.SetRange(0, 2 * n);
    progress.SetPosition(0);
    int k = 1;
    if (byCompany) {
      for (int row : rows) {
        if (progress.StopRequested()) return false;
        FillSheet(sheets, k, row, FigureKind::Sales, context);
        progress.SetPosition(++k);
        FillSheet(sheets, k, row, FigureKind::OrdinaryProfit, context);
        progress.SetPosition(++k);
      }
    } else {
      for (FigureKind kind : {FigureKind::Sales, FigureKind::OrdinaryProfit}) {
        for (int row : rows) {
          if (progress.StopRequested()) return false;
          FillSheet(sheets, k, row, kind, context);
          progress.SetPosition(++k);
        }
      }
    }
  } catch (const AutomationError& error) {
    ReportAutomationError(context.messages, error);
    return false;
  }
  progress.SetPosition(0);
  if (n == 0) return false;  // nothing to save
  const std::string firstName =
      RemoveControlChars(context.table.CellText(rows.front(), kNameColumn));
  return SaveByFileType(workbook, AllInOneStem(firstName, n, context.settings.Houhou), context);
}

}  // namespace rimbalo
