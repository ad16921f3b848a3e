#pragma once
#include "generate/GenerationContext.h"
#include "generate/SpreadsheetModel.h"

namespace rimbalo {

// One workbook and/or PDF per checked company, named after its label. True when the last
// save or export of the run succeeded.
bool GeneratePerCompany(Workbook& workbook, Sheets& sheets, GenerationContext& context);

}  // namespace rimbalo
