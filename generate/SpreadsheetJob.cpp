#include "generate/SpreadsheetJob.h"

#include <exception>
#include <limits>
#include <memory>

#include "base/SystemErrorText.h"
#include "base/Utf8Path.h"
#include "generate/AllInOne.h"
#include "generate/AutomationError.h"
#include "generate/GenerationContext.h"
#include "generate/NumberText.h"
#include "generate/PerCompany.h"
#include "generate/SheetFilling.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {
namespace {

constexpr long long kFirstSupportedVersion = 12;

// Reports only the first fault of the job's own calls: once the application has failed,
// the calls that tidy up tend to fail the same way and would repeat the box.
class JobFaults {
 public:
  explicit JobFaults(Messages& messages) : messages_(messages) {}

  // Shows `error` unless a fault was shown already.
  void Report(const AutomationError& error) {
    if (!reported_) ReportAutomationError(messages_, error);
    reported_ = true;
  }
  // Shows why the application was given up, with the company in hand, unless a fault was
  // shown already; no call is made on it any more.
  void Report(const ApplicationUnusable& error) {
    std::string text = error.what();
    if (inHand_ && !inHand_->empty()) text += "\n" + FormatString(msg::kCompanyInHand, {*inHand_});
    text += "\n" + FormatString(msg::kMadeFilesKept, {});
    Report(AutomationError(text));
    unusable_ = true;
  }
  bool Any() const { return reported_; }
  bool Unusable() const { return unusable_; }
  // Where the company in hand is kept once the arrangement runs.
  void FollowCompanyInHand(const std::string* inHand) { inHand_ = inHand; }

 private:
  Messages& messages_;
  bool reported_ = false;
  bool unusable_ = false;
  const std::string* inHand_ = nullptr;
};

// Runs `call`, turning what it throws into a reported fault; false when it threw.
template <typename Call>
bool Guarded(JobFaults& faults, Call&& call) {
  if (faults.Unusable()) return false;
  try {
    call();
    return true;
  } catch (const ApplicationUnusable& error) {
    faults.Report(error);
  } catch (const AutomationError& error) {
    faults.Report(error);
  } catch (const std::exception& error) {
    // A backend's own failure (file system, memory) must not escape into the window.
    faults.Report(AutomationError(ExceptionText(error)));
  }
  return false;
}

// Finishes the exports the backend staged; false when the run's last export failed.
bool FinishExports(Application& application, GenerationContext& context) {
  const ExportLog& exports = context.exports;
  // The backend counts the companies whose pages it renders.
  if (exports.count > 0 && application.ExportsLater()) context.progress.BeginPhase(RunPhase::Pdfs);
  bool lastOk = true;
  for (const FailedExport& failure : application.FinishPendingExports(context.progress)) {
    if (failure.file == exports.lastFile || failure.lastSave) lastOk = false;
    // After a stop the run tells what it did not make; these are not failures.
    if (context.progress.StopRequested()) continue;
    context.failedFiles.Add(context.messages, failure.file,
                            PathToUtf8(failure.file) + "\n" + failure.description,
                            failure.description);
  }
  if (exports.count > 0) context.progress.SetPosition(0);
  return lastOk;
}

}  // namespace

bool RunSpreadsheetJob(SpreadsheetBackend& backend, const CompanyTable& table,
                       const GenerationSettings& settings, Messages& messages, Progress& progress,
                       int* filesNotMade) {
  std::unique_ptr<Application> application;
  try {
    application = backend.Start();
  } catch (const AutomationError& error) {
    // What the backend found wrong with the instance it got, such as one not its own.
    ReportAutomationError(messages, AutomationError(FormatString(msg::kExcelNotStarted, {}) + "\n" +
                                                    error.Description()));
    return false;
  } catch (const std::exception&) {
    application.reset();
  }
  if (!application) {
    ShowMessageById(messages, msg::kExcelNotStarted, "", MessageStyle::Error);
    return false;
  }

  JobFaults faults(messages);
  application->WatchForStop([&progress] { return progress.StopRequested(); });
  application->ReportPagesTo(progress);
  long long version = 0;
  if (!Guarded(faults, [&] { version = LeadingWholeNumber(application->GetVersion()); })) {
    Guarded(faults, [&] { application->Quit(); });
    return false;
  }
  if (version < kFirstSupportedVersion) {
    application.reset();  // an old application is let go without being told to quit
    ShowMessageById(messages, msg::kExcelTooOld, "", MessageStyle::Error);
    return false;
  }

  GenerationContext context{table, settings, messages, progress, {}, {}, {}};
  faults.FollowCompanyInHand(&context.inHand);
  std::unique_ptr<Workbooks> workbooks;
  std::unique_ptr<Workbook> workbook;
  std::unique_ptr<Sheets> sheets;
  bool result = false;
  Guarded(faults, [&] {
    workbooks = application->GetWorkbooks();
    workbook = workbooks->Open(settings.TemplatePath);
    sheets = workbook->GetSheets();
    if (WritesPdf(settings.FileType)) {
      workbook->ExpectPdfExports(settings.CheckedCount);
      if (application->ExportsLater()) progress.PdfsMadeLater();
    }
    result = settings.Houhou == Arrangement::PerCompany
                 ? GeneratePerCompany(*workbook, *sheets, context)
                 : GenerateAllInOne(*workbook, *sheets, context);
  });
  // Exports staged before a failure are still finished: their files are the user's.
  Guarded(faults, [&] {
    if (!FinishExports(*application, context)) result = false;
  });
  if (filesNotMade) *filesNotMade = context.failedFiles.Count();
  context.failedFiles.ReportKept(messages);

  Guarded(faults, [&] { application->PutVisible(false); });
  if (workbook) Guarded(faults, [&] { workbook->PutSaved(true); });
  Guarded(faults, [&] { application->Quit(); });

  sheets.reset();
  workbook.reset();
  workbooks.reset();
  application.reset();
  return result && !faults.Any();
}

}  // namespace rimbalo
