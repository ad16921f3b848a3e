#include "generate/SheetFilling.h"

#include <string>

#include "generate/NumberText.h"

namespace rimbalo {
namespace {

constexpr const char* kMonthColumns[12] = {"C", "D", "E", "F", "G", "H",
                                           "I", "J", "K", "L", "M", "N"};
constexpr int kPeriodRows[3] = {33, 34, 42};

int16_t AlignmentFor(int namePos) {
  if (namePos == 0) return kAlignLeft;
  if (namePos == 1) return kAlignCenter;
  return kAlignRight;
}

void PutNumber(Worksheet& sheet, const std::string& cell, double value) {
  sheet.GetRange(cell, cell)->PutValue2(value);
}

}  // namespace

std::string CompanyLabel(const CompanyTable& table, int row) {
  std::string label(table.CellText(row, kCodeColumn));
  label += '_';
  label += table.CellText(row, kNameColumn);
  return label;
}

bool WriteSheetHeader(Worksheet& sheet, GenerationContext& context) {
  try {
    sheet.GetRange("N31", "N31")->PutValue2(context.settings.NowText);
    int month = context.settings.FirstMon;
    for (int i = 0; i < 12; ++i) {
      PutNumber(sheet, std::string(kMonthColumns[i]) + "32", month);
      if (++month > 12) month = 1;
    }
    return true;
  } catch (const AutomationError& error) {
    ReportAutomationError(context.messages, error);
    return false;
  }
}

bool FillCompanySheet(Worksheet& sheet, int row, FigureKind kind, GenerationContext& context) {
  try {
    auto b1 = sheet.GetRange("B1", "B1");
    b1->PutValue2(CompanyLabel(context.table, row));
    b1->PutHorizontalAlignment(AlignmentFor(context.settings.NamePos));
    b1.reset();
    if (context.settings.Houhou == 0)
      WriteSheetHeader(sheet, context);  // reported; the figures still go in
    for (int period = 0; period < 3; ++period) {
      const std::string rowText = std::to_string(kPeriodRows[period]);
      for (int month = 0; month < 12; ++month) {
        const int column = FigureColumn(static_cast<int>(kind), period, month);
        PutNumber(sheet, kMonthColumns[month] + rowText,
                  TextToNumber(context.table.CellText(row, column)));
      }
    }
    return true;
  } catch (const AutomationError& error) {
    ReportAutomationError(context.messages, error);
    return false;
  }
}

}  // namespace rimbalo
