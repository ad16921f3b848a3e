#include "generate/native/PdfExportQueue.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "generate/AutomationError.h"
#include "generate/Progress.h"
#include "generate/native/EngineCall.h"
#include "generate/native/FileNameCheck.h"
#include "generate/native/MoveWithoutReplacing.h"

namespace rimbalo {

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
    std::string folder = (base / "rimbalo-pdf-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
      throw AutomationError("PDF作成用の一時フォルダを作成できませんでした\n" + folder);
    }
    staging_ = folder;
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
    throw AutomationError("「" + target.string() +
                          "」はこの処理で既に作成したPDFと同じ名前のため作成しませんでした"
                          "（先に作成したファイルは上書きしていません）");
  }
  const auto folder = key.parent_path();
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    throw AutomationError("保存先のフォルダに書き込めないためPDFを作成しませんでした\n" +
                          folder.string());
  }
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
