#pragma once
#include "data/CompanyTable.h"
#include "generate/SpreadsheetModel.h"
#include "shared/GenerationSettings.h"
#include "shared/Messages.h"
#include "shared/Progress.h"

namespace rimbalo {

// Starts the spreadsheet application, checks its version, opens the template, runs the
// arrangement chosen by Houhou, finishes staged exports and quits the application again.
// True when the run succeeded; every failure has been shown when it returns false.
// `filesNotMade`, when given, gets the number of documents whose save or export failed.
bool RunSpreadsheetJob(SpreadsheetBackend& backend, const CompanyTable& table,
                       const GenerationSettings& settings, Messages& messages, Progress& progress,
                       int* filesNotMade = nullptr);

}  // namespace rimbalo
