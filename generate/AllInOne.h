#pragma once
#include <string>
#include <string_view>

#include "generate/GenerationContext.h"
#include "generate/SpreadsheetModel.h"

namespace rimbalo {

// The tab name of `row`'s sheet of one kind: the base by the tab-name kind and "(売)" or
// "(経)", cut to the 31 UTF-16 units a sheet name may have; a base of 30 units or more is
// cut to 28 instead, so the two kinds never get the same name.
std::string SheetTabName(const CompanyTable& table, int row, TabNaming naming, bool sales);

// The file name stem of the all-in-one output: the first company's name, "_他%d社" when
// there are more, and "(会社ごと)" or "(種別ごと)" by the creation method.
std::string AllInOneStem(std::string_view firstName, int companies, Arrangement houhou);

// All checked companies in one workbook, two sheets each, ordered by company (Houhou 1)
// or by kind (any other). True when the last save or export succeeded; false, with
// nothing saved, after a failed call of its own (a refused tab name, a failed copy).
bool GenerateAllInOne(Workbook& workbook, Sheets& sheets, GenerationContext& context);

}  // namespace rimbalo
