#pragma once
#include <memory>

#include "generate/SpreadsheetModel.h"
#include "generate/pdf/PdfRenderer.h"

namespace rimbalo {

// The backend runs use on this machine: on Windows the spreadsheet application over COM
// when "Excel.Application" is registered; otherwise, and on every other system, the
// native workbook engine with `pdf` for its PDF documents.
std::unique_ptr<SpreadsheetBackend> ChooseBackend(PdfRendererOptions pdf = {});

}  // namespace rimbalo
