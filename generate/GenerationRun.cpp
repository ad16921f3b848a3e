#include "generate/GenerationRun.h"

#include <string>
#include <system_error>

#include "generate/ElapsedTime.h"
#include "generate/OutputFolder.h"
#include "generate/SpreadsheetJob.h"
#include "res/Ids.h"

namespace rimbalo {
namespace {

int CountChecked(const CompanyTable& table) {
  int count = 0;
  for (int row = 0; row < table.RowCount(); ++row) {
    if (table.IsChecked(row)) ++count;
  }
  return count;
}

bool RefuseWith(Messages& messages, int id) {
  ShowMessageById(messages, id, "", MessageStyle::Error);
  return false;
}

// Keeps the wait cursor up for the job and takes it away however the job ends.
class WaitCursor {
 public:
  explicit WaitCursor(RunWindow& window) : window_(window) { window_.SetWaitCursor(true); }
  ~WaitCursor() { window_.SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  RunWindow& window_;
};

}  // namespace

bool RunGeneration(const CompanyTable& table, GenerationSettings& settings, RunWindow& window,
                   RunServices& services) {
  Messages& messages = services.messages;
  if (table.RowCount() == 0) return RefuseWith(messages, msg::kNoRows);
  settings.CheckedCount = CountChecked(table);
  if (settings.CheckedCount == 0) return RefuseWith(messages, msg::kNoneChecked);

  window.SaveSettings(settings);

  settings.TemplatePath = services.executableDir / "Org.xlsx";
  std::error_code error;
  if (!std::filesystem::exists(settings.TemplatePath, error)) {
    return RefuseWith(messages, msg::kNoTemplate);
  }
  // Refused before the question, so a run that cannot make its PDFs makes nothing at all.
  if (WritesPdf(settings.FileType) && !services.backend.CanExportPdf()) {
    return RefuseWith(messages, msg::kNoPdfRenderer);
  }

  const std::string count = "作成対象：" + std::to_string(settings.CheckedCount) + "件\n";
  if (ShowMessageById(messages, msg::kConfirmRun, count, MessageStyle::Question) !=
      MessageAnswer::Yes) {
    return false;
  }

  settings.OutputFolder = CreateOutputFolder(services.shell);
  if (settings.OutputFolder.empty()) return RefuseWith(messages, msg::kNoOutputFolder);

  window.SetRunButtonEnabled(false);
  const long long started = SteadySeconds();
  int jobResult = 0;
  {
    WaitCursor waiting(window);
    jobResult = RunSpreadsheetJob(services.backend, table, settings, messages, services.progress);
  }
  if (jobResult == 0) {
    window.SetRunButtonEnabled(true);
    return false;
  }

  const std::string elapsed = ElapsedTimeText(SteadySeconds() - started);
  if (ShowMessageById(messages, msg::kCompleted, elapsed, MessageStyle::Question) ==
      MessageAnswer::Yes) {
    OpenFolderInExplorer(services.shell, messages, settings.OutputFolder);
  }
  window.EndDialog();
  return true;
}

}  // namespace rimbalo
