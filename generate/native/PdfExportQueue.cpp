#include "generate/native/PdfExportQueue.h"

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <random>

#include "generate/AutomationError.h"
#include "generate/Progress.h"
#include "generate/Utf8Path.h"
#include "generate/native/EngineCall.h"
#include "generate/native/FileNameCheck.h"
#include "generate/native/MoveWithoutReplacing.h"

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

}  // namespace

PdfExportQueue::PdfExportQueue(std::shared_ptr<const PdfRenderer> renderer)
    : renderer_(std::move(renderer)) {}

PdfExportQueue::~PdfExportQueue() {
  RemoveStagingFolder();
}

const std::filesystem::path& PdfExportQueue::StagingFolder() {
  if (staging_.empty()) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    staging_ = MakePrivateFolder(base, "rimbalo-pdf-");
    if (staging_.empty()) {
      throw AutomationError("PDF作成用の一時フォルダを作成できませんでした\n" + PathToUtf8(base));
    }
  }
  return staging_;
}

void PdfExportQueue::RemoveStagingFolder() {
  if (staging_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(staging_, ec);
  staging_.clear();
}

void PdfExportQueue::Stage(const xlsx::Workbook& book, const std::filesystem::path& target) {
  CheckFileNameLength(target);
  if (!renderer_ || !renderer_->Available()) {
    throw AutomationError("PDFを作成するためのLibreOfficeが見つかりません");
  }
  const auto key = std::filesystem::absolute(target).lexically_normal();
  CheckNotTaken(target, "PDFを作成しませんでした");
  if (targets_.count(key)) {
    throw AutomationError("「" + PathToUtf8(target) +
                          "」はこの処理で既に作成したPDFと同じ名前のため作成しませんでした"
                          "（先に作成したファイルは上書きしていません）");
  }
#ifndef _WIN32
  // Told now, in the loop, as a failed workbook save would be; Windows ACLs are left to
  // the move at the end, which reports the same way.
  const auto folder = key.parent_path();
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    throw AutomationError("保存先のフォルダに書き込めないためPDFを作成しませんでした\n" +
                          PathToUtf8(folder));
  }
#endif
  // Generated names: no text of the user's ever reaches LibreOffice's command line.
  char name[32];
  std::snprintf(name, sizeof name, "%06d.xlsx", ++counter_);
  const auto snapshot = StagingFolder() / name;
  EngineCall([&] { book.SaveSnapshot(snapshot); });
  pending_.push_back({snapshot, target, std::max(1, (book.SheetCount() + 1) / 2)});
  targets_.insert(key);
}

std::vector<FailedExport> PdfExportQueue::Finish(Progress& progress) {
  std::vector<FailedExport> failures;
  if (pending_.empty()) {
    RemoveStagingFolder();
    return failures;
  }
  std::vector<std::filesystem::path> sources;
  std::vector<int> weights;
  for (const auto& p : pending_) {
    sources.push_back(p.snapshot);
    weights.push_back(p.weight);
  }
  std::vector<RenderOutcome> outcomes;
  try {
    outcomes = renderer_->Render(
        sources, staging_, [&](int done) { progress.SetPosition(done); }, weights);
  } catch (const std::exception& e) {
    outcomes.assign(sources.size(), RenderOutcome{{}, e.what()});
  }
  for (size_t i = 0; i < pending_.size(); ++i) {
    const auto& target = pending_[i].target;
    std::string error = outcomes[i].error;
    if (error.empty()) {
      const auto ec = MoveWithoutReplacing(outcomes[i].pdf, target);
      if (ec == std::errc::file_exists) {
        error =
            "既に同じ名前のファイルがあるため保存しませんでした（既存のファイルは上書きしていません"
            "）";
      } else if (ec) {
        error = "PDFを保存できませんでした（" + ec.message() + "）";
      }
    }
    if (!error.empty()) failures.push_back({target, error});
  }
  pending_.clear();
  RemoveStagingFolder();
  return failures;
}

}  // namespace rimbalo
