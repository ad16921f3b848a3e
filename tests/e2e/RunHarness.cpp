/*
 * Drives a whole generation inside the test process and gathers what it left. Companies go out as
 * a data file and come back through the loader, so a run starts from a table filled the way a data
 * file fills it. Generate then joins that table to a fake shell and recording window, progress and
 * messages, and TimeGeneration wraps it with a clock and a throwaway folder.
 */
#include "tests/e2e/RunHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "data/CompanyTable.h"
#include "generate/native/NativeBackend.h"
#include "load/DataFileLoad.h"
#include "tests/support/TempFolder.h"

namespace rimbalo::test {

std::vector<std::string> RunOutcome::Files() const {
  std::vector<std::string> names;
  // A run that made no folder gives no names; iterating an empty path would throw.
  if (folder.empty()) return names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

void LoadCompanies(const std::vector<Company>& companies, const std::filesystem::path& work,
                   CompanyTable& table, Messages& messages) {
  const auto data = work / "data.csv";
  WriteText(data, DataFileText(companies));
  LoadDataFile(data, table, messages);
  // Checks are matched to rows by position, and both bounds keep the index valid when the loader
  // took fewer or more rows than were given.
  for (int row = 0; row < table.RowCount() && row < static_cast<int>(companies.size()); ++row)
    table.SetChecked(row, companies[row].checked);
}

RunOutcome Generate(const std::vector<Company>& companies, const GenerationSettings& options,
                    SpreadsheetBackend& backend, const std::filesystem::path& work,
                    const std::filesystem::path& desktop,
                    const std::filesystem::path& executableDir) {
  RunOutcome outcome;
  CompanyTable table;
  // Each failed file is told on its own, as the batch tool tells it, so tests can count them.
  outcome.messages.listsEveryFailure = true;
  LoadCompanies(companies, work, table, outcome.messages);

  FakeShell shell(desktop);
  RecordingWindow window(options);
  RecordingProgress progress;
  RunServices services{outcome.messages, progress, shell, backend, {executableDir}};
  GenerationSettings settings = window.SettingsFor(table);
  outcome.completed = RunGeneration(table, settings, window, services);
  // Read after the run, from the same settings object that RunGeneration was handed.
  outcome.folder = settings.OutputFolder;
  outcome.ended = window.Ended();
  return outcome;
}

TimedGeneration TimeGeneration(int companies, const GenerationSettings& options,
                               const PdfRendererOptions& pdf) {
  // Removed on return, so names and sizes must be copied into the result before then.
  TempFolder dir;
  const auto desktop = dir / "desktop";
  std::filesystem::create_directories(desktop);
  NativeBackend backend(pdf);
  // The time covers writing and loading the data file too, but not building the backend.
  const auto start = std::chrono::steady_clock::now();
  const RunOutcome run =
      Generate(NumberedCompanies(companies), options, backend, dir.Path(), desktop, BinaryDir());
  TimedGeneration timed;
  // Taken before the folder is listed and measured, so that work is not counted.
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timed.completed = run.completed;
  timed.files = run.Files();
  timed.errors = run.messages.Errors();
  std::error_code ec;
  if (!run.folder.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(run.folder, ec))
      if (entry.is_regular_file(ec)) timed.bytes += entry.file_size(ec);
  }
  return timed;
}

void PrintLoadAverage() {
  // The zeros are what gets printed if the system gives no figures.
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

std::filesystem::path BinaryDir() {
  return RIMBALO_BINARY_DIR;
}

}  // namespace rimbalo::test
