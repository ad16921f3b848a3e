#include "generate/SheetFilling.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

namespace rimbalo {
namespace {

constexpr const char* kMonthColumns[12] = {"C", "D", "E", "F", "G", "H",
                                           "I", "J", "K", "L", "M", "N"};
constexpr int kPeriodRows[3] = {33, 34, 42};
constexpr std::size_t kMaxDescriptionBytes = 511;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// C-locale white space, whatever the process locale says.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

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

double TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t end = SkipDigits(text, i);
  bool anyDigit = end > start;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fractionEnd = SkipDigits(text, end + 1);
    anyDigit = anyDigit || fractionEnd > end + 1;
    end = fractionEnd;
  }
  if (!anyDigit) return 0;
  // The exponent counts only when at least one digit follows "e" and its sign.
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t j = end + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponentEnd = SkipDigits(text, j);
    if (exponentEnd > j) end = exponentEnd;
  }
  double value = 0;
  const auto [ptr, ec] =
      std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
  // A figure beyond what a double holds cannot go into a cell; treat it as unreadable.
  if (ec != std::errc() || ptr != text.data() + end) return 0;
  if (value == 0) return 0;  // no negative zero in a cell
  return negative ? -value : value;
}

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

std::string FillCompanySheet(Worksheet& sheet, int row, FigureKind kind,
                             GenerationContext& context) {
  const std::string label = CompanyLabel(context.table, row);
  try {
    auto b1 = sheet.GetRange("B1", "B1");
    b1->PutValue2(label);
    b1->PutHorizontalAlignment(AlignmentFor(context.settings.NamePos));
    b1.reset();
    if (context.settings.Houhou == Arrangement::PerCompany) WriteSheetHeader(sheet, context);
    for (int period = 0; period < 3; ++period) {
      const std::string rowText = std::to_string(kPeriodRows[period]);
      for (int month = 0; month < 12; ++month) {
        const int column = FigureColumn(static_cast<int>(kind), period, month);
        PutNumber(sheet, kMonthColumns[month] + rowText,
                  TextToNumber(context.table.CellText(row, column)));
      }
    }
    return label;
  } catch (const AutomationError& error) {
    ReportAutomationError(context.messages, error);
    return {};
  }
}

void ReportAutomationError(Messages& messages, const AutomationError& error) {
  messages.Show(CutUtf8Bytes(error.Description(), kMaxDescriptionBytes), MessageStyle::Error);
}

std::string CutUtf8Bytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  // Back up over continuation bytes so the character at `end` is not split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace rimbalo
