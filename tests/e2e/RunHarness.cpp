#include "tests/e2e/RunHarness.h"

#include <algorithm>
#include <cstdio>

#include "data/CompanyTable.h"
#include "load/DataFileLoad.h"
#include "tests/support/TempFolder.h"

namespace rimbalo::test {

double Figure(int seed, int kind, int year, int month) {
  const double value = seed * 10000 + kind * 1000 + year * 100 + month + 1;
  return kind == 1 && month % 4 == 3 ? -value : value;  // some losses among the profits
}

std::string DataFileText(const std::vector<Company>& companies) {
  std::string text = "\xEF\xBB\xBF";
  for (const auto& c : companies) {
    text += c.code + "," + c.name;
    for (int kind = 0; kind < 2; ++kind)
      for (int year = 0; year < 3; ++year)
        for (int month = 0; month < 12; ++month) {
          char number[32];
          std::snprintf(number, sizeof number, ",%.0f", Figure(c.seed, kind, year, month));
          text += number;
        }
    text += "\r\n";
  }
  return text;
}

void FakeWindow::SaveSettings(GenerationSettings& settings) {
  static_cast<RunOptions&>(settings) = options_;
}

std::vector<std::string> RunOutcome::Files() const {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void LoadCompanies(const std::vector<Company>& companies, const std::filesystem::path& work,
                   CompanyTable& table, Messages& messages) {
  const auto data = work / "data.csv";
  WriteText(data, DataFileText(companies));
  LoadDataFile(data, table, messages);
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
  FakeWindow window(options);
  RecordingProgress progress;
  RunServices services{outcome.messages, progress, shell, backend, {executableDir}};
  GenerationSettings settings;
  outcome.completed = RunGeneration(table, settings, window, services);
  outcome.folder = settings.OutputFolder;
  outcome.ended = window.ended;
  return outcome;
}

std::filesystem::path BinaryDir() {
  return RIMBALO_BINARY_DIR;
}

}  // namespace rimbalo::test
