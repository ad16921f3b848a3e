#include "generate/GenerationRun.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "base/Utf8Path.h"
#include "generate/ElapsedTime.h"
#include "generate/OutputFolder.h"
#include "generate/SpreadsheetJob.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "shared/DataFileLookup.h"

namespace rimbalo {
namespace {

bool RefuseWith(Messages& messages, int id) {
  ShowMessageById(messages, id, "", MessageStyle::Error);
  return false;
}

// The documents a whole run makes.
int FilesOfRun(const GenerationSettings& settings) {
  const int kinds = settings.FileType == OutputKind::WorkbookAndPdf ? 2 : 1;
  return settings.Houhou == Arrangement::PerCompany ? settings.CheckedCount * kinds : kinds;
}

// Tells how many documents of a run were made and how many not, and where: a run with a
// failed file never says it saved successfully. Offers the folder when the run completed.
MessageAnswer ShowNotAllMade(Messages& messages, const GenerationSettings& settings,
                             const std::string& elapsed, bool completed) {
  const int made = FilesIn(settings.OutputFolder);
  const int notMade = std::max(1, FilesOfRun(settings) - made);
  std::string text = elapsed + std::string(LookupString(msg::kSomeFilesNotMade).value_or("")) +
                     "\n" + FormatString(msg::kFilesMadeCount, {std::to_string(made)}) + "\n" +
                     FormatString(msg::kFilesNotMadeCount, {std::to_string(notMade)}) + "\n";
  if (completed) text += std::string(LookupString(msg::kShowFolder).value_or("")) + "\n";
  return messages.Show(text + PathToUtf8(settings.OutputFolder),
                       completed ? MessageStyle::Question : MessageStyle::Error);
}

const StopRequest kNeverStopped;

}  // namespace

int FilesIn(const std::filesystem::path& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) ++count;
  }
  return count;
}

void ShowRunStopped(Messages& messages, const GenerationSettings& settings, int filesBefore) {
  // A stop is the user's wish, not a failure; a folder the run made and left empty goes
  // again, so stops leave no litter.
  const int made = std::max(0, FilesIn(settings.OutputFolder) - filesBefore);
  const int notMade = std::max(0, FilesOfRun(settings) - made);
  std::string text = std::string(LookupString(msg::kRunStopped).value_or("")) + "\n";
  std::error_code error;
  // remove() takes a folder only while it is empty.
  const bool removed = made == 0 && filesBefore == 0 && settings.OutputFolderMadeByRun &&
                       std::filesystem::remove(settings.OutputFolder, error);
  text +=
      std::string(
          LookupString(made > 0 ? msg::kStoppedFilesKept : msg::kStoppedNothingMade).value_or("")) +
      "\n";
  if (made > 0) text += FormatString(msg::kFilesMadeCount, {std::to_string(made)}) + "\n";
  text += FormatString(msg::kFilesNotMadeCount, {std::to_string(notMade)});
  if (!removed) text += "\n" + PathToUtf8(settings.OutputFolder);
  messages.Show(text, MessageStyle::Information);
}

bool RunGeneration(const CompanyTable& table, GenerationSettings& settings, RunWindow& window,
                   RunServices services) {
  Messages& messages = services.messages;
  const DataFileSearch templateSearch = FindDataFile(kTemplateFileName, services.dataFolders);
  if (!templateSearch.found) {
    ShowMissingDataFile(messages, msg::kNoTemplate, templateSearch.lookedAt);
    return false;
  }
  settings.TemplatePath = *templateSearch.found;
  // Refused before the question, so a run that cannot make its PDFs makes nothing at all.
  if (WritesPdf(settings.FileType) && !services.backend.CanExportPdf()) {
    return RefuseWith(messages, msg::kNoPdfRenderer);
  }

  const std::string count =
      FormatString(msg::kRunTargetCount, {std::to_string(settings.CheckedCount)});
  if (ShowMessageById(messages, msg::kConfirmRun, count, MessageStyle::Question) !=
      MessageAnswer::Yes) {
    return false;
  }

  std::filesystem::path unmade;
  settings.OutputFolder = CreateOutputFolder(services.shell, &unmade);
  settings.OutputFolderMadeByRun = true;
  if (settings.OutputFolder.empty()) {
    ShowMessageNamingPath(messages, msg::kNoOutputFolder, "", unmade, MessageStyle::Error);
    return false;
  }

  window.SetRunButtonEnabled(false);
  window.SetRunning(true);
  window.SetWaitCursor(true);
  if (services.stop) services.stop->Reset();
  const StopRequest& stop = services.stop ? *services.stop : kNeverStopped;
  const long long started = SteadySeconds();

  // The job reads the table and the settings, which the window leaves alone while it runs.
  // Written by the job before it returns, read once it is done.
  auto filesNotMade = std::make_shared<int>(0);
  auto job = [&table = table, &settings = std::as_const(settings), &stop = stop,
              &backend = services.backend,
              filesNotMade](Messages& jobMessages, Progress& jobProgress) {
    RunProgress bar(jobProgress, stop, settings.CheckedCount, settings.Houhou, settings.FileType);
    const bool completed =
        RunSpreadsheetJob(backend, table, settings, jobMessages, bar, filesNotMade.get());
    bar.Clear();
    return completed ? 1 : 0;
  };
  auto done = [&settings = settings, &window = window, &stop = stop, &messages = messages,
               &shell = services.shell, started, filesNotMade](int jobResult) {
    window.SetWaitCursor(false);
    window.SetRunning(false);
    if (stop.Requested()) {
      ShowRunStopped(messages, settings);
      window.SetRunButtonEnabled(true);
      return false;
    }
    const std::string elapsed = ElapsedTimeText(SteadySeconds() - started);
    MessageAnswer answer = MessageAnswer::None;
    if (*filesNotMade > 0) {
      answer = ShowNotAllMade(messages, settings, elapsed, jobResult != 0);
    } else if (jobResult != 0) {
      answer = ShowMessageNamingPath(messages, msg::kCompleted, elapsed, settings.OutputFolder,
                                     MessageStyle::Question);
    }
    if (jobResult == 0) {
      window.SetRunButtonEnabled(true);
      return false;
    }
    if (answer == MessageAnswer::Yes) OpenFolderInExplorer(shell, messages, settings.OutputFolder);
    window.EndDialog();
    return true;
  };
  if (services.runner) {
    services.runner->Start(std::move(job), [done](int result) { done(result); });
    return false;
  }
  return done(job(messages, services.progress));
}

}  // namespace rimbalo
