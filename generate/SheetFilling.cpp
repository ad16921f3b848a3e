/*
 * Fills one company's sheet cell by cell: the label in B1, the month numbers in row 32 and twelve
 * monthly figures for each of three periods below. The Put functions let an AutomationError
 * through to their caller; WriteSheetHeader and FillCompanySheet catch it, report it and return
 * false, leaving the cells written so far in place.
 */
#include "generate/SheetFilling.h"

#include <string>

#include "generate/NumberText.h"

namespace rimbalo {
namespace {

constexpr const char* kMonthColumns[12] = {"C", "D", "E", "F", "G", "H",
                                           "I", "J", "K", "L", "M", "N"};
constexpr int kPeriodRows[3] = {33, 34, 42};

int16_t AlignmentFor(NamePosition namePos) {
  switch (namePos) {
    case NamePosition::Left:
      return kAlignLeft;
    case NamePosition::Centre:
      return kAlignCenter;
    case NamePosition::Right:
      break;
  }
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

void PutSheetHeader(Worksheet& sheet, const GenerationSettings& settings) {
  sheet.GetRange("N31", "N31")->PutValue2(settings.NowText);
  // FirstMon 4 puts 4 to 12 in C32 to K32 and 1 to 3 in L32 to N32.
  int month = settings.FirstMon;
  for (int i = 0; i < 12; ++i) {
    PutNumber(sheet, std::string(kMonthColumns[i]) + "32", month);
    if (++month > 12) month = 1;
  }
}

bool WriteSheetHeader(Worksheet& sheet, GenerationContext& context) {
  try {
    PutSheetHeader(sheet, context.settings);
    return true;
  } catch (const AutomationError& error) {
    ReportAutomationError(context.messages, error);
    return false;
  }
}

namespace {

void PutLabel(Worksheet& sheet, int row, GenerationContext& context) {
  auto b1 = sheet.GetRange("B1", "B1");
  b1->PutValue2(CompanyLabel(context.table, row));
  b1->PutHorizontalAlignment(AlignmentFor(context.settings.NamePos));
}

void PutFigures(Worksheet& sheet, int row, FigureKind kind, GenerationContext& context) {
  for (int period = 0; period < 3; ++period) {
    const std::string rowText = std::to_string(kPeriodRows[period]);
    for (int month = 0; month < 12; ++month) {
      // Period 1, month 2 lands in E34. A blank figure is written as 0, since TextToNumber gives 0
      // for text without a number.
      const int column = FigureColumn(static_cast<int>(kind), period, month);
      PutNumber(sheet, kMonthColumns[month] + rowText,
                TextToNumber(context.table.CellText(row, column)));
    }
  }
}

}  // namespace

// Writes no header and reports nothing, unlike FillCompanySheet.
void PutCompanySheet(Worksheet& sheet, int row, FigureKind kind, GenerationContext& context) {
  PutLabel(sheet, row, context);
  PutFigures(sheet, row, kind, context);
}

// A failed header alone still returns true, because its result is dropped; a failed label or
// figure returns false, and GeneratePerCompany then goes on to the next company without saving.
bool FillCompanySheet(Worksheet& sheet, int row, FigureKind kind, GenerationContext& context) {
  try {
    PutLabel(sheet, row, context);
    if (context.settings.Houhou == Arrangement::PerCompany)
      WriteSheetHeader(sheet, context);  // reported; the figures still go in
    PutFigures(sheet, row, kind, context);
    return true;
  } catch (const AutomationError& error) {
    ReportAutomationError(context.messages, error);
    return false;
  }
}

}  // namespace rimbalo
