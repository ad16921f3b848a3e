#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "data/CompanyTable.h"
#include "generate/GenerationRun.h"
#include "generate/pdf/PdfRenderer.h"
#include "shared/GenerationSettings.h"
#include "shared/Messages.h"
#include "shared/Progress.h"
#include "shared/Shell.h"
#include "tests/support/DataFiles.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/RecordingWindow.h"

namespace rimbalo::test {

// What a whole generation left behind.
struct RunOutcome {
  bool completed = false;
  std::filesystem::path folder;  // the output folder, empty when none was made
  RecordingMessages messages;
  bool ended = false;
  // Names of the files in the output folder, sorted.
  std::vector<std::string> Files() const;
};

// Writes `companies` as a data file in `work` and loads it into `table` with their checks.
void LoadCompanies(const std::vector<Company>& companies, const std::filesystem::path& work,
                   CompanyTable& table, Messages& messages);

// Writes `companies` as a data file in `work`, loads it as the window does and runs a
// whole generation with `options` against `backend`, the desktop being `desktop`.
RunOutcome Generate(const std::vector<Company>& companies, const GenerationSettings& options,
                    SpreadsheetBackend& backend, const std::filesystem::path& work,
                    const std::filesystem::path& desktop,
                    const std::filesystem::path& executableDir);

// What a timed whole generation left: whether it completed, the files it made (sorted),
// the errors it showed and the seconds it took.
struct TimedGeneration {
  bool completed = false;
  std::vector<std::string> files;
  std::vector<std::string> errors;
  double seconds = 0;
  uintmax_t bytes = 0;  // the files made, added up
};

// Times a whole generation of NumberedCompanies(`companies`) with `options` through the
// native backend with `pdf`, in a temporary folder of its own (removed after).
TimedGeneration TimeGeneration(int companies, const GenerationSettings& options,
                               const PdfRendererOptions& pdf);

// Prints the machine's load average, which the figures beside it depend on.
void PrintLoadAverage();

// The folder the build puts the program, Org.xlsx and sample.csv in.
std::filesystem::path BinaryDir();

}  // namespace rimbalo::test
