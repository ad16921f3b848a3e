#pragma once
#include <filesystem>
#include <string>

#include "data/CompanyTable.h"
#include "generate/FailedFiles.h"
#include "shared/GenerationSettings.h"
#include "shared/Messages.h"
#include "shared/Progress.h"

namespace rimbalo {

// The PDF exports a run has asked for, so the job can tell whether the run's last
// export, which may be finished only after the arrangement, went through.
struct ExportLog {
  int count = 0;                   // exports accepted by the backend
  std::filesystem::path lastFile;  // target of the last accepted export
};

// What the arrangements and sheet filling of one run work with besides the workbook.
struct GenerationContext {
  const CompanyTable& table;
  const GenerationSettings& settings;
  Messages& messages;
  Progress& progress;
  ExportLog exports;
  FailedFiles failedFiles;
  // The company being made, for the report when the application has to be given up.
  std::string inHand;
};

}  // namespace rimbalo
