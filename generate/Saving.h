#pragma once
#include <string>

#include "generate/GenerationContext.h"
#include "generate/SpreadsheetModel.h"

namespace rimbalo {

// Writes the open workbook into the output folder as `fileName`: a workbook file when
// `asWorkbook`, else a PDF document. False after a failed call, which has been reported.
bool SaveOrExport(Workbook& workbook, const std::string& fileName, bool asWorkbook,
                  GenerationContext& context);

// Saves the output files of `stem` by the output kind: workbook, PDF, or both (workbook
// first). Returns the result of the last save or export.
bool SaveByFileType(Workbook& workbook, const std::string& stem, GenerationContext& context);

}  // namespace rimbalo
