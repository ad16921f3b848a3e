#pragma once
#include <string_view>

#include "data/CompanyTable.h"
#include "data/Messages.h"
#include "generate/GenerationSettings.h"
#include "generate/Progress.h"
#include "generate/SpreadsheetModel.h"

namespace rimbalo {

// The whole number a version text begins with (white space, sign, digits); 0 when it
// begins with none.
long long LeadingWholeNumber(std::string_view text);

// Starts the spreadsheet application, checks its version, opens the template, runs the
// arrangement chosen by Houhou, finishes staged exports and quits the application again.
// Nonzero when the run succeeded; every failure has been shown when it returns 0.
int RunSpreadsheetJob(SpreadsheetBackend& backend, const CompanyTable& table,
                      const GenerationSettings& settings, Messages& messages, Progress& progress);

}  // namespace rimbalo
