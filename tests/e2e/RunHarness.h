#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "data/CompanyTable.h"
#include "generate/GenerationRun.h"
#include "shared/GenerationSettings.h"
#include "shared/Messages.h"
#include "shared/Progress.h"
#include "shared/Shell.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"

namespace rimbalo::test {

// One company of a generated data file.
struct Company {
  std::string code;
  std::string name;
  bool checked = true;
  int seed = 1;  // figures are made from it, so each company's are its own
};

// The figure a generated file holds for `seed`, kind, year and month position.
double Figure(int seed, int kind, int year, int month);

// The text of a data file (UTF-8 with a byte-order mark) holding `companies`.
std::string DataFileText(const std::vector<Company>& companies);

// Keeps the options a user chose; records what the run does to the window.
class FakeWindow : public RunWindow {
 public:
  explicit FakeWindow(const GenerationSettings& options) : options_(options) {}
  void SaveSettings(GenerationSettings& settings) override;
  void SetRunButtonEnabled(bool enabled) override { runEnabled = enabled; }
  void SetWaitCursor(bool) override {}
  void EndDialog() override { ended = true; }
  bool runEnabled = true;
  bool ended = false;

 private:
  GenerationSettings options_;
};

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

// The folder the build puts the program, Org.xlsx and sample.csv in.
std::filesystem::path BinaryDir();

}  // namespace rimbalo::test
