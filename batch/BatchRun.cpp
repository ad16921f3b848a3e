#include "batch/BatchRun.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "base/Utf8Path.h"
#include "batch/BatchOptions.h"
#include "batch/RowSelection.h"
#include "batch/SignalStop.h"
#include "batch/TableListing.h"
#include "batch/Usage.h"
#include "generate/BackendChoice.h"
#include "generate/ElapsedTime.h"
#include "generate/GenerationRun.h"
#include "generate/OutputFolder.h"
#include "generate/PageImages.h"
#include "generate/RunProgress.h"
#include "generate/SpreadsheetJob.h"
#include "load/DataFileLoad.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"
#include "shared/DataFileLookup.h"
#include "shared/ProgramVersion.h"

namespace rimbalo {
namespace {

// Shows message `id` after `subject` and a line feed (none when the subject is empty).
void ShowAbout(Messages& messages, int id, const std::string& subject) {
  ShowMessageById(messages, id, subject.empty() ? subject : subject + "\n", MessageStyle::Error);
}

// Prints a line of the string table on the log.
void PrintLine(std::FILE* log, int id) {
  if (const auto text = LookupString(id)) {
    std::fprintf(log, "%.*s\n", static_cast<int>(text->size()), text->data());
  }
}

// Tells on the log that `document` (every PDF of the run, when empty) was made from the
// saved workbook.
void NoteMadeFromSavedWorkbook(BatchEnvironment& env, const std::filesystem::path& document) {
  env.progress.EndLine();
  if (!document.empty()) {
    std::fputs(FormatString(msg::kBatchAbout, {PathToUtf8(document.filename())}).c_str(), env.log);
  }
  PrintLine(env.log, document.empty() ? msg::kBatchAllPdfsFromSaved : msg::kBatchPdfFromSaved);
  std::fflush(env.log);
}

// Appends why a document was made from its saved workbook to the run's log file in the
// output folder.
void AppendToRunLog(const std::filesystem::path& folder, const std::filesystem::path& document,
                    const std::string& reason) {
  std::ofstream log(folder / kRunLogName, std::ios::app | std::ios::binary);
  log << (document.empty() ? std::string("*") : PathToUtf8(document)) << ": " << reason << '\n';
}

int RefuseUsage(BatchEnvironment& env, const UsageError& error) {
  ShowAbout(env.messages, error.messageId, error.subject);
  PrintLine(env.log, msg::kBatchHelpHint);
  return kExitBadUsage;
}

// The stored options with the ones the command line gave put over them.
RunOptions MergedOptions(RunOptions options, const BatchOptions& given) {
  options.NamePos = given.namePos.value_or(options.NamePos);
  options.FirstMon = given.firstMonth.value_or(options.FirstMon);
  options.NowText = given.nowText.value_or(options.NowText);
  options.FileType = given.fileType.value_or(options.FileType);
  options.Houhou = given.houhou.value_or(options.Houhou);
  options.TabName = given.tabName.value_or(options.TabName);
  options.TabCol1 = given.tabCol1.value_or(options.TabCol1);
  options.TabCol2 = given.tabCol2.value_or(options.TabCol2);
  return options;
}

// The folder the files go to: --out, made when missing, or a new one on the desktop.
// Empty after a failure, which has been shown; `made` tells whether the folder is new.
std::filesystem::path MakeOutputFolder(const BatchOptions& options, BatchEnvironment& env,
                                       bool& made) {
  made = true;
  if (!options.outDir) {
    std::filesystem::path unmade;
    std::filesystem::path folder = CreateOutputFolder(env.shell, &unmade);
    if (folder.empty()) {
      ShowMessageNamingPath(env.messages, msg::kNoOutputFolder, "", unmade, MessageStyle::Error);
      PrintLine(env.log, msg::kBatchOutHint);
    }
    return folder;
  }
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(*options.outDir, error);
  if (!error) made = std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    ShowAbout(env.messages, msg::kBatchOutNotMade, PathToUtf8(*options.outDir));
    return {};
  }
  return folder.lexically_normal();
}

// Whether all that was written to the standard output reached it; a failure (a full
// disk, a closed descriptor) is told on the log, and the run fails for it.
bool OutputWritten(BatchEnvironment& env) {
  env.out.flush();
  if (env.out) return true;
  // The write that failed was the last call: errno still tells why.
  const int error = errno ? errno : EIO;
  env.messages.Show(FormatString(msg::kBatchStdoutFailed, {std::strerror(error)}),
                    MessageStyle::Error);
  return false;
}

std::string WithoutTrailingNewlines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

int RunBatch(std::span<const std::string> args, BatchEnvironment& env) {
  BatchOptions options;
  if (const auto error = ParseBatchArguments(args, options)) return RefuseUsage(env, *error);
  if (options.help) {
    env.out << UsageText(env.dataFolders);
    return OutputWritten(env) ? kExitSuccess : kExitRunFailed;
  }
  if (options.version) {
    env.out << VersionLine("rimbalo-batch");
    return OutputWritten(env) ? kExitSuccess : kExitRunFailed;
  }

  CompanyTable table;
  if (!LoadDataFile(options.dataFile, table, env.messages)) return kExitBadUsage;
  const RestoredSettings stored = ReadSettings(env.profile, env.dataFolders, env.now);

  if (options.list) {
    if (stored.storedCount > 0 && stored.storedFlags) {
      table.ApplyStoredChecks(stored.storedCount, *stored.storedFlags);
    }
    WriteTableListing(env.out, table);
    return OutputWritten(env) ? kExitSuccess : kExitRunFailed;
  }

  if (table.RowCount() == 0) {
    ShowAbout(env.messages, msg::kNoRows, "");
    return kExitBadUsage;
  }
  if (const auto error = SelectRows(table, options.codes, options.rows)) {
    return RefuseUsage(env, *error);
  }
  GenerationSettings settings;
  settings.CheckedCount = table.CheckedCount();
  if (settings.CheckedCount == 0) {
    ShowAbout(env.messages, msg::kNoneChecked, "");
    return kExitBadUsage;
  }

  std::error_code error;
  if (options.templatePath) {
    settings.TemplatePath = std::filesystem::absolute(*options.templatePath, error);
    if (error || !std::filesystem::is_regular_file(settings.TemplatePath, error)) {
      ShowAbout(env.messages, msg::kBatchNoTemplate, PathToUtf8(settings.TemplatePath));
      return kExitBadUsage;
    }
  } else {
    const DataFileSearch search = FindDataFile(kTemplateFileName, env.dataFolders);
    if (!search.found) {
      ShowMissingDataFile(env.messages, msg::kNoTemplate, search.lookedAt);
      return kExitBadUsage;
    }
    settings.TemplatePath = std::filesystem::absolute(*search.found, error);
  }

  const RunOptions merged = MergedOptions(stored.options, options);

  PdfRendererOptions pdf;
  if (options.libreOffice) pdf.executable = std::filesystem::absolute(*options.libreOffice, error);
  // One line per document for the user; LibreOffice's own words only in a log on request.
  pdf.madeFromSavedWorkbook = [&env, &settings, verbose = options.verbose](
                                  const std::filesystem::path& document,
                                  const std::string& reason) {
    NoteMadeFromSavedWorkbook(env, document);
    if (verbose) AppendToRunLog(settings.OutputFolder, document, reason);
  };
  pdf.nativePages = !options.libreOfficePages;
  if (options.verbose) {
    pdf.drawnByOffice = [&settings](const std::string& reason) {
      AppendToRunLog(settings.OutputFolder, {}, reason);
    };
  }
  const std::unique_ptr<SpreadsheetBackend> backendChoice = ChooseBackend(pdf);
  SpreadsheetBackend& backend = *backendChoice;
  if (!options.pageImages && WritesPdf(merged.FileType) && !backend.CanExportPdf()) {
    ShowAbout(env.messages, msg::kNoPdfRenderer, "");
    return kExitBadUsage;
  }
  if (options.outDir && std::filesystem::exists(*options.outDir, error) &&
      !std::filesystem::is_directory(*options.outDir, error)) {
    ShowAbout(env.messages, msg::kBatchOutNotFolder, PathToUtf8(*options.outDir));
    return kExitBadUsage;
  }

  // Stored as a run of the window stores them: the checks of the chosen rows, the path
  // and the options. Only on request, so scripted runs leave the window's settings alone.
  if (options.saveSettings) {
    const std::filesystem::path dataFile =
        std::filesystem::absolute(options.dataFile, error).lexically_normal();
    WriteSettings(env.profile, table, PathToUtf8(dataFile), merged);
  }
  static_cast<RunOptions&>(settings) = merged;

  settings.OutputFolder = MakeOutputFolder(options, env, settings.OutputFolderMadeByRun);
  if (settings.OutputFolder.empty()) return kExitRunFailed;

  std::fputs(FormatString(msg::kRunTargetCount, {std::to_string(settings.CheckedCount)}).c_str(),
             env.log);
  std::fflush(env.log);
  const int errorsBefore = env.messages.ErrorCount();
  const int filesBefore = FilesIn(settings.OutputFolder);
  const long long started = SteadySeconds();
  if (options.pageImages) {
    WritePageImages(table, settings, options.dpi, env.messages);
    env.out << PathToUtf8(settings.OutputFolder) << '\n';
    if (!OutputWritten(env)) return kExitRunFailed;
    return env.messages.ErrorCount() != errorsBefore ? kExitRunFailed : kExitSuccess;
  }
  // The window's count and time left; an ending signal stands for its stop button.
  StopRequest stop;
  int result;
  {
    const SignalStop signalStop(stop);
    RunProgress bar(env.progress, stop, settings.CheckedCount, settings.Houhou, settings.FileType);
    result = RunSpreadsheetJob(backend, table, settings, env.messages, bar);
  }
  env.progress.EndLine();

  const std::string folder = PathToUtf8(settings.OutputFolder);
  env.out << folder << '\n';
  const bool folderTold = OutputWritten(env);
  if (stop.Requested()) {
    ShowRunStopped(env.messages, settings, filesBefore);
    return kExitRunFailed;
  }
  // The job judges by the last file alone; a batch that showed any error has failed.
  if (result == 0 || !folderTold || env.messages.ErrorCount() != errorsBefore)
    return kExitRunFailed;
  const std::string elapsed = WithoutTrailingNewlines(ElapsedTimeText(SteadySeconds() - started));
  std::fprintf(env.log, "%s\n", elapsed.c_str());
  std::fflush(env.log);
  return kExitSuccess;
}

}  // namespace rimbalo
