#pragma once
#include <string>

#include "generate/AutomationError.h"
#include "generate/GenerationContext.h"
#include "generate/SpreadsheetModel.h"

namespace rimbalo {

// The two sheets of the template: sales first, ordinary profit second.
enum class FigureKind { Sales = 0, OrdinaryProfit = 1 };

// The company label of `row`: code + "_" + name.
std::string CompanyLabel(const CompanyTable& table, int row);

// Writes the as-of text into N31 and the month numbers into C32..N32. False after a
// failed call, which has been reported.
bool WriteSheetHeader(Worksheet& sheet, GenerationContext& context);
// The same, throwing AutomationError at a failed call instead of reporting it.
void PutSheetHeader(Worksheet& sheet, const GenerationSettings& settings);

// Writes the label of `row` into B1 with its alignment and the 36 figures of `kind`, never
// the header; throws AutomationError at a failed call, the sheet keeping what went in.
void PutCompanySheet(Worksheet& sheet, int row, FigureKind kind, GenerationContext& context);

// Writes the label of `row` into B1 with its alignment, the header when each company gets
// its own workbook, and the 36 figures of `kind`. False after a failed call, which has been
// reported (a failed header alone is reported and the figures still go in).
bool FillCompanySheet(Worksheet& sheet, int row, FigureKind kind, GenerationContext& context);

}  // namespace rimbalo
