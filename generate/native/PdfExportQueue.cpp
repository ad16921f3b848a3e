#include "generate/native/PdfExportQueue.h"

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "base/ExitCleanup.h"
#include "base/MoveWithoutReplacing.h"
#include "base/SystemErrorText.h"
#include "base/Utf8Path.h"
#include "generate/AutomationError.h"
#include "generate/native/EngineCall.h"
#include "generate/native/FileNameCheck.h"
#include "generate/pdf/DocumentParts.h"
#include "generate/pdf/PdfJoiner.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "shared/Progress.h"

namespace rimbalo {

namespace {

// Makes a new folder `prefix` + random letters under `base` that no one else has made;
// an empty path when it cannot.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& base, const char* prefix) {
#ifndef _WIN32
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
#else
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%08x%08x", prefix, random(), random());
    std::error_code ec;
    // create_directory is false when the name exists: then another name is tried.
    if (std::filesystem::create_directory(base / name, ec)) {
      std::filesystem::permissions(base / name, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      return base / name;
    }
    if (ec) return {};
  }
  return {};
#endif
}

const std::string kStopped = FormatString(msg::kNotMadeAsStopped, {});

// LibreOffice's profile and temporary files for a batch take about a megabyte; below this
// much room a failed document is put down to the full folder rather than to LibreOffice.
constexpr std::uintmax_t kRoomForOffices = 8u << 20;

// Whether the file system of `folder` has too little room left for LibreOffice to work.
bool ShortOfRoom(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto info = std::filesystem::space(folder, ec);
  return !ec && info.available < kRoomForOffices;
}

// The failure told when the temporary folder `base` is full.
std::string NoRoomText(const std::filesystem::path& base) {
  return FormatString(msg::kPdfTempFolderFull, {PathToUtf8(base)});
}

// The companies a document of `sheets` sheets holds (two sheets each), its share of work.
int CompaniesOf(int sheets) {
  return std::max(1, (sheets + 1) / 2);
}

// Forces the data of file `path` to the disk (the move on Windows writes through itself).
std::error_code SyncToDisk(const std::filesystem::path& path) {
#ifndef _WIN32
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::error_code(errno, std::generic_category());
  const int synced = fdatasync(fd);
  const int error = errno;
  close(fd);
  if (synced != 0) return std::error_code(error, std::generic_category());
#else
  (void)path;
#endif
  return {};
}

}  // namespace

PdfExportQueue::PdfExportQueue(std::shared_ptr<const PdfRenderer> renderer, int partSheets)
    : renderer_(std::move(renderer)), partSheets_(std::max(1, partSheets)) {
  if (!renderer_ || renderer_->Options().nativePages)
    native_ = std::make_unique<NativePages>(render::SystemFontCatalogue());
}

PdfExportQueue::~PdfExportQueue() {
  pool_.reset();  // it writes into the staging folder, and so do the warm processes
  warm_.reset();
  RemoveStagingFolder();
}

const std::filesystem::path& PdfExportQueue::StagingFolder() {
  if (staging_.empty()) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    {
      EndingSignalsHeld held;  // removed too if a signal ends the program
      staging_ = MakePrivateFolder(base, "rimbalo-pdf-");
      if (!staging_.empty()) stagingTicket_ = TrackPath(staging_);
    }
    if (staging_.empty()) {
      if (ShortOfRoom(base)) throw AutomationError(NoRoomText(base));
      throw AutomationError(FormatString(msg::kPdfTempFolderNotMade, {PathToUtf8(base)}));
    }
    tempBase_ = base;
  }
  return staging_;
}

void PdfExportQueue::RemoveStagingFolder() {
  if (staging_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(staging_, ec);
  ForgetPath(stagingTicket_);
  stagingTicket_ = -1;
  staging_.clear();
}

void PdfExportQueue::Stage(xlsx::Workbook& book, const std::filesystem::path& target,
                           const std::filesystem::path& templateFile,
                           std::vector<FilledSheet> filled, int templateSheets) {
  CheckFileNameLength(target);
  if (!native_ && (!renderer_ || !renderer_->Available())) {
    throw AutomationError(FormatString(msg::kPdfOfficeMissing, {}));
  }
  const auto key = std::filesystem::absolute(target).lexically_normal();
  CheckNotTaken(target, msg::kPdfTargetExists);
  if (targets_.count(key)) {
    throw AutomationError(FormatString(msg::kPdfNameTakenInRun, {PathToUtf8(target)}));
  }
#ifndef _WIN32
  // Told now, in the loop, as a failed workbook save would be; Windows ACLs are left to
  // the move at the end, which reports the same way.
  const auto folder = key.parent_path();
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    throw AutomationError(FormatString(msg::kPdfFolderNotWritable, {PathToUtf8(folder)}));
  }
#endif
  Pending pending;
  pending.target = target;
  if (StageDrawn(book, filled, pending)) {
    pending_.push_back(std::move(pending));
    targets_.insert(key);
    return;
  }
  if (!renderer_ || !renderer_->Available()) {
    throw AutomationError(FormatString(msg::kPdfOfficeMissing, {}));
  }
  // Generated names: no text of the user's ever reaches LibreOffice's command line.
  const int number = ++counter_;
  const int sheets = book.SheetCount();
  char name[48];
  // Parts only where they can be joined again; without a joiner the workbook goes whole.
  if (sheets > partSheets_ && renderer_->Joiner()) {
    try {
      for (int first = 0, part = 1; first < sheets; first += partSheets_, ++part) {
        const int count = std::min(partSheets_, sheets - first);
        std::snprintf(name, sizeof name, "%06d-%05d.xlsx", number, part);
        pending.snapshots.push_back(StagingFolder() / name);
        pending.weights.push_back(CompaniesOf(count));
        SaveSnapshot([&] { book.SaveSnapshot(pending.snapshots.back(), first, count); });
      }
    } catch (...) {
      std::error_code ec;
      for (const auto& snapshot : pending.snapshots) std::filesystem::remove(snapshot, ec);
      throw;
    }
  } else {
    std::snprintf(name, sizeof name, "%06d.xlsx", number);
    pending.snapshots.push_back(StagingFolder() / name);
    pending.weights.push_back(CompaniesOf(sheets));
    SaveSnapshot([&] { book.SaveSnapshot(pending.snapshots.back()); });
  }
  pending.companies = 0;
  for (int w : pending.weights) pending.companies += w;
  if (!filled.empty() && UseWarm(templateFile)) AddWarm(pending, std::move(filled), templateSheets);
  pending_.push_back(std::move(pending));
  targets_.insert(key);
}

bool PdfExportQueue::StageDrawn(xlsx::Workbook& book, const std::vector<FilledSheet>& filled,
                                Pending& pending) {
  if (!native_) return false;
  std::string why;
  if (!EngineCall([&] { return native_->CanDraw(book, filled, why); })) {
    const auto& told = renderer_ ? renderer_->Options().drawnByOffice : nullptr;
    if (told && !toldOfficeWay_) told(FormatString(msg::kPdfByOffice, {why}));
    toldOfficeWay_ = true;
    return false;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%06d.pdf", ++counter_);
  const auto pdf = StagingFolder() / name;
  const int companies = CompaniesOf(book.SheetCount());
  try {
    // A company's few pages are drawn beside the run; a document of many is drawn here page
    // by page, so its pages never wait in memory all at once.
    if (book.SheetCount() <= kPooledSheets) {
      std::vector<render::Page> pages = EngineCall([&] { return native_->Layout(book); });
      if (!pool_) {
        pool_ = std::make_unique<PdfDrawingPool>(native_->Fonts(),
                                                 PdfDrawingPool::WorkersForThisMachine());
      }
      pending.drawing = pool_->Add(std::move(pages), pdf);
    } else {
      if (pagesProgress_) {
        pagesProgress_->BeginPhase(RunPhase::Pdfs);
        pagesProgress_->SetRange(0, companies);
        pagesProgress_->SetPosition(0);
      }
      EngineCall([&] {
        native_->Draw(book, pdf, stopRequested_, [&](int sheetsDrawn) {
          if (pagesProgress_) pagesProgress_->SetPosition(std::min(companies, sheetsDrawn / 2));
        });
      });
    }
  } catch (const AutomationError&) {
    std::error_code ec;
    std::filesystem::remove(pdf, ec);
    if (ShortOfRoom(staging_)) throw AutomationError(NoRoomText(tempBase_));
    throw;
  }
  pending.drawn = pdf;
  pending.companies = companies;
  return true;
}

void PdfExportQueue::SaveSnapshot(const std::function<void()>& save) {
  try {
    EngineCall(save);
  } catch (const AutomationError&) {
    // The engine names the staging file; the user needs to hear which folder is full.
    if (ShortOfRoom(staging_)) throw AutomationError(NoRoomText(tempBase_));
    throw;
  }
}

std::filesystem::path PdfExportQueue::JoinParts(const std::vector<std::filesystem::path>& parts,
                                                std::string& error) {
  char name[32];
  std::snprintf(name, sizeof name, "joined-%06d.pdf", ++counter_);
  const auto joined = staging_ / name;
  // A minute, and more for a long document: joining reads every page once.
  const auto limit = std::chrono::seconds(60) + std::chrono::milliseconds(500) * parts.size();
  error = JoinPdfs(*renderer_->Joiner(), parts, joined, staging_ / "join.log",
                   std::chrono::duration_cast<std::chrono::milliseconds>(limit));
  return joined;
}

bool PdfExportQueue::UseWarm(const std::filesystem::path& templateFile) {
  // The warm path needs the LibreOffice found here, whose runtime this build links; a
  // program given explicitly is run the cold way.
  if (warmRefused_ || templateFile.empty() || !renderer_ || !renderer_->Available() ||
      !renderer_->Options().warm || renderer_->Options().executable || !WarmRenderer::Supported())
    return false;
  if (!warm_) {
    const auto& options = renderer_->Options();
    WarmRendererOptions warmOptions;
    warmOptions.program = *renderer_->Executable();
    warmOptions.joiner = renderer_->Joiner();
    warmOptions.processes = options.maxProcesses;
    warmOptions.timeBase = options.batchTimeBase;
    warmOptions.timePerCompany = options.batchTimePerFile;
    try {
      warm_ = std::make_unique<WarmRenderer>(warmOptions, templateFile, StagingFolder());
    } catch (const std::exception& e) {
      warmRefused_ = true;
      if (options.madeFromSavedWorkbook) options.madeFromSavedWorkbook({}, ExceptionText(e));
      return false;
    }
    warmTemplate_ = templateFile;
  }
  // One template per renderer: a run opens one, and anything else goes the cold way.
  return templateFile == warmTemplate_;
}

void PdfExportQueue::Prepare(const std::filesystem::path& templateFile, int companies) {
  try {
    // Offices only for a template the program's own renderer does not draw.
    if (native_ && !templateFile.empty()) {
      xlsx::Workbook blank = xlsx::Workbook::Open(templateFile);
      // Each sheet is its own template sheet: the verdicts stand for the documents to come.
      std::vector<FilledSheet> asTemplate(blank.SheetCount());
      for (size_t sheet = 0; sheet < asTemplate.size(); ++sheet)
        asTemplate[sheet].templateSheet = static_cast<int>(sheet);
      std::string why;
      if (native_->CanDraw(blank, asTemplate, why)) return;
    }
    if (companies > 0 && UseWarm(templateFile)) warm_->StartProcesses(companies);
  } catch (const std::exception&) {
    // No staging folder: the exports will say so when they come.
  }
}

void PdfExportQueue::AddWarm(Pending& pending, std::vector<FilledSheet> filled,
                             int templateSheets) {
  const DocumentParts plan = PlanDocumentParts(filled);
  // Without a joiner the document goes whole, and the renderer judges it.
  if (plan.parts.size() <= 1 || !renderer_->Joiner()) {
    pending.warmParts = {warm_->Add(WarmDocument{std::move(filled), templateSheets})};
    pending.companyParts.assign(std::max(1, plan.companies), pending.warmParts);
    pending.companies = std::max(1, plan.companies);
    return;
  }
  pending.warmParts.assign(plan.parts.size(), -1);
  pending.companyParts.assign(plan.companies, {});
  pending.companies = plan.companies;
  for (int p : plan.renderOrder) {
    WarmDocument part{{}, templateSheets, true};
    for (int sheet : plan.parts[p]) part.sheets.push_back(std::move(filled[sheet]));
    pending.warmParts[p] = warm_->Add(std::move(part));
    pending.companyParts[plan.company[p]].push_back(pending.warmParts[p]);
  }
}

int PdfExportQueue::WarmCompaniesDone() const {
  int done = 0;
  for (const Pending& pending : pending_) {
    for (const auto& parts : pending.companyParts) {
      done += std::all_of(parts.begin(), parts.end(), [&](int w) { return warm_->Settled(w); });
    }
  }
  return done;
}

std::vector<std::filesystem::path> PdfExportQueue::FinishWarm(Progress& progress,
                                                              std::vector<bool>& stopped,
                                                              std::vector<std::string>& coldWhy) {
  std::vector<std::filesystem::path> made(pending_.size());
  stopped.assign(pending_.size(), false);
  coldWhy.assign(pending_.size(), {});
  if (!warm_) return made;
  std::vector<WarmOutcome> outcomes;
  try {
    outcomes = warm_->Finish([&](int) { progress.SetPosition(WarmCompaniesDone()); },
                             [&] { return progress.StopRequested(); });
  } catch (const std::exception&) {
    outcomes.clear();  // every warm export goes the cold way
  }
  warm_.reset();
  for (size_t i = 0; i < pending_.size(); ++i) {
    const auto& warmParts = pending_[i].warmParts;
    if (warmParts.empty()) continue;
    std::vector<std::filesystem::path> parts;
    std::string why;
    for (int w : warmParts) {
      const WarmOutcome outcome = w < static_cast<int>(outcomes.size())
                                      ? outcomes[w]
                                      : WarmOutcome{{}, true, false, "the warm renderer failed"};
      if (outcome.stopped) {
        stopped[i] = true;
      } else if (outcome.coldInstead) {
        if (why.empty()) why = outcome.why;
      } else {
        parts.push_back(outcome.pdf);
      }
    }
    if (!stopped[i] && why.empty()) {
      made[i] = parts.size() == 1 ? parts.front() : JoinParts(parts, why);
    }
    if (parts.size() > 1) {
      std::error_code ec;
      for (const auto& part : parts) std::filesystem::remove(part, ec);
    }
    if (!why.empty() && !stopped[i]) {
      made[i].clear();
      coldWhy[i] = why;
    }
  }
  return made;
}

std::vector<FailedExport> PdfExportQueue::Finish(Progress& progress) {
  std::vector<FailedExport> failures;
  if (pending_.empty()) {
    warm_.reset();  // started for exports that never came; it works in the staging folder
    RemoveStagingFolder();
    return failures;
  }
  // The bar counts companies, whichever way their pages are rendered.
  int companies = 0;
  for (const Pending& pending : pending_) companies += pending.companies;
  progress.SetRange(0, companies);
  std::vector<bool> stopped;
  std::vector<std::string> coldWhy;
  std::vector<std::filesystem::path> warm = FinishWarm(progress, stopped, coldWhy);
  const std::vector<std::string> drawing = pool_ ? pool_->Finish() : std::vector<std::string>();
  std::vector<std::string> notDrawn(pending_.size());
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (!pending_[i].drawn.empty()) warm[i] = pending_[i].drawn;
    if (pending_[i].drawing >= 0) notDrawn[i] = drawing[pending_[i].drawing];
  }
  std::vector<std::filesystem::path> sources;
  std::vector<int> weights;
  int warmCompanies = 0;
  int coldCompanies = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const auto& p = pending_[i];
    if (!warm[i].empty() || stopped[i]) {
      warmCompanies += stopped[i] ? 0 : p.companies;
      continue;
    }
    coldCompanies += p.companies;
    sources.insert(sources.end(), p.snapshots.begin(), p.snapshots.end());
    weights.insert(weights.end(), p.weights.begin(), p.weights.end());
  }
  // Rendered documents are counted, not which: their companies are reckoned on average.
  const auto coldDone = [&](int done) {
    return warmCompanies + static_cast<int>(static_cast<long long>(coldCompanies) * done /
                                            std::max<size_t>(1, sources.size()));
  };
  progress.SetPosition(warmCompanies);
  std::vector<RenderOutcome> outcomes;
  // Stopped before the PDFs: none is started, the snapshots go with the staging folder.
  if (progress.StopRequested()) {
    outcomes.assign(sources.size(), RenderOutcome{{}, kStopped});
  } else if (!sources.empty()) {
    try {
      outcomes = renderer_->Render(
          sources, staging_, [&](int done) { progress.SetPosition(coldDone(done)); }, weights,
          [&] { return progress.StopRequested(); });
    } catch (const std::exception& e) {
      outcomes.assign(sources.size(), RenderOutcome{{}, ExceptionText(e)});
    }
  }
  // Asked before any document leaves the staging folder, which still holds what filled it.
  const bool shortOfRoom =
      std::any_of(outcomes.begin(), outcomes.end(),
                  [](const RenderOutcome& o) { return !o.error.empty() && o.error != kStopped; }) &&
      ShortOfRoom(staging_);
  size_t next = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const auto& pending = pending_[i];
    const auto& target = pending.target;
    std::string error;
    std::filesystem::path pdf = warm[i];
    if (!notDrawn[i].empty()) {
      error = notDrawn[i];
    } else if (stopped[i]) {
      error = kStopped;
    } else if (pdf.empty()) {
      const size_t count = pending.snapshots.size();
      std::vector<std::filesystem::path> parts;
      for (size_t k = next; k < next + count; ++k) {
        // One failure for the whole document: the first part that could not be rendered.
        if (error.empty()) error = outcomes[k].error;
        parts.push_back(outcomes[k].pdf);
      }
      next += count;
      if (error.empty()) pdf = count == 1 ? parts.front() : JoinParts(parts, error);
      if (count > 1) {
        std::error_code ec;
        for (const auto& part : parts) std::filesystem::remove(part, ec);  // space for the rest
      }
      if (!error.empty() && error != kStopped && shortOfRoom) error = NoRoomText(tempBase_);
      // The log of the run: which documents the warm renderer left to the saved workbook,
      // and what became of them.
      // Told only of a document that was made: one not made is reported as a failure.
      const auto& told = renderer_->Options().madeFromSavedWorkbook;
      if (!coldWhy[i].empty() && error.empty() && told) told(target, coldWhy[i]);
    }
    if (error.empty()) {
      // The data first, so the name never shows an empty document after a power loss.
      std::error_code ec = SyncToDisk(pdf);
      if (!ec) ec = MoveWithoutReplacing(pdf, target);
      if (ec == std::errc::file_exists) {
        error = FormatString(msg::kPdfNameTaken, {});
      } else if (ec) {
        error = FormatString(msg::kPdfNotSaved, {ErrorText(ec)});
      }
    }
    if (!error.empty()) failures.push_back({target, error});
  }
  pending_.clear();
  pool_.reset();
  RemoveStagingFolder();
  return failures;
}

}  // namespace rimbalo
