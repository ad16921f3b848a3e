#include "generate/AllInOne.h"

#include <algorithm>
#include <vector>

#include "base/Utf8Text.h"
#include "data/NameCleaning.h"
#include "generate/AutomationError.h"
#include "generate/FailedFiles.h"
#include "generate/Saving.h"
#include "generate/SheetFilling.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {
namespace {

// The mark that tells a sheet of sales from one of profits.
std::string KindSuffix(bool sales) {
  return FormatString(sales ? msg::kSalesSuffix : msg::kProfitSuffix, {});
}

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

// Sheets that kept only part of their values. The workbook is saved all the same, so the
// other companies' sheets are not lost; a window gets one box for all of them.
class FailedSheets {
 public:
  void Add(Messages& messages, const std::string& sheet, const std::string& description) {
    if (messages.ListsEveryFailure()) {
      ReportAutomationError(messages, AutomationError(sheet + "\n" + description));
      return;
    }
    kept_.push_back({sheet, description});
  }

  // A single failure as it is, several in one box naming the first few sheets.
  void ReportKept(Messages& messages) const {
    if (kept_.size() == 1) {
      ReportAutomationError(messages, AutomationError(kept_.front().description));
    } else if (kept_.size() > 1) {
      std::vector<std::string> sheets;
      for (const auto& failed : kept_) sheets.push_back(failed.sheet);
      const std::string heading =
          FormatString(msg::kSheetsNotFilled, {std::to_string(kept_.size())});
      messages.Show(FailureListText(heading, sheets, kept_.front().description),
                    MessageStyle::Error);
    }
  }

 private:
  struct Kept {
    std::string sheet;
    std::string description;
  };
  std::vector<Kept> kept_;
};

// Writes the header of a template sheet before it is copied.
void WriteHeader(Worksheet& sheet, FigureKind kind, GenerationContext& context,
                 FailedSheets& failed) {
  try {
    PutSheetHeader(sheet, context.settings);
  } catch (const AutomationError& error) {
    failed.Add(context.messages,
               FormatString(msg::kHeaderOfSheets, {KindSuffix(kind == FigureKind::Sales)}),
               error.Description());
  }
}

// Names, fills and colours sheet `index` for `row` and `kind`.
void FillSheet(Sheets& sheets, int index, int row, FigureKind kind, GenerationContext& context,
               FailedSheets& failed) {
  const GenerationSettings& settings = context.settings;
  const bool sales = kind == FigureKind::Sales;
  context.inHand = CompanyLabel(context.table, row);
  auto sheet = sheets.Item(static_cast<int16_t>(index));
  const std::string name = SheetTabName(context.table, row, settings.TabName, sales);
  sheet->PutName(name);
  try {
    PutCompanySheet(*sheet, row, kind, context);
  } catch (const AutomationError& error) {
    failed.Add(context.messages, name, error.Description());
  }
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
  const std::string suffix = KindSuffix(sales);
  // Cutting the joined name keeps the kinds apart while the suffix's first two units
  // survive; a longer label gives way instead, since the cut would name both sheets alike.
  constexpr long kKindsApart = kMaxSheetNameUnits - 2;
  if (Utf16Length(base) <= kKindsApart) return CutToUtf16Units(base + suffix, kMaxSheetNameUnits);
  return CutToUtf16Units(base, kMaxSheetNameUnits - Utf16Length(suffix)) + suffix;
}

std::string AllInOneStem(std::string_view firstName, int companies, Arrangement houhou) {
  std::string stem(firstName);
  if (companies > 1) {
    stem += FormatString(msg::kAllInOneOthers, {std::to_string(companies - 1)});
  }
  stem += houhou == Arrangement::AllByCompany ? FormatString(msg::kAllInOneByCompany, {})
                                              : FormatString(msg::kAllInOneByKind, {});
  return stem;
}

bool GenerateAllInOne(Workbook& workbook, Sheets& sheets, GenerationContext& context) {
  const bool byCompany = context.settings.Houhou == Arrangement::AllByCompany;
  // The sheets follow the rows actually checked, so the count cannot disagree with them.
  const std::vector<int> rows = CheckedRows(context.table);
  const int n = static_cast<int>(rows.size());
  Progress& progress = context.progress;
  FailedSheets failed;
  try {
    {
      auto sales = sheets.Item(1);
      WriteHeader(*sales, FigureKind::Sales, context, failed);
      auto profit = sheets.Item(2);
      WriteHeader(*profit, FigureKind::OrdinaryProfit, context, failed);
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
        FillSheet(sheets, k, row, FigureKind::Sales, context, failed);
        progress.SetPosition(++k);
        FillSheet(sheets, k, row, FigureKind::OrdinaryProfit, context, failed);
        progress.SetPosition(++k);
      }
    } else {
      for (FigureKind kind : {FigureKind::Sales, FigureKind::OrdinaryProfit}) {
        for (int row : rows) {
          if (progress.StopRequested()) return false;
          FillSheet(sheets, k, row, kind, context, failed);
          progress.SetPosition(++k);
        }
      }
    }
  } catch (const AutomationError& error) {
    failed.ReportKept(context.messages);
    ReportAutomationError(context.messages, error);
    return false;
  }
  failed.ReportKept(context.messages);
  progress.SetPosition(0);
  if (n == 0) return false;  // nothing to save
  const std::string firstName =
      RemoveControlChars(context.table.CellText(rows.front(), kNameColumn));
  return SaveByFileType(workbook, AllInOneStem(firstName, n, context.settings.Houhou), context);
}

}  // namespace rimbalo
