/*
 * Draws laid-out pages into PDF files on worker threads. Add queues a job and returns its number,
 * which is also its index in the outcomes Finish returns; an empty outcome means the file was
 * made. One mutex guards the shared state, and one condition variable serves adders, workers and
 * Finish alike, so changes wake all waiters.
 */
#include "generate/pdf/PdfDrawingPool.h"

#include <algorithm>

#include "base/MachineShare.h"
#include "render/PageRenderer.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

PdfDrawingPool::PdfDrawingPool(std::shared_ptr<const render::FontCatalogue> fonts, int threads)
    : fonts_(std::move(fonts)), limit_(2 * static_cast<size_t>(std::max(1, threads))) {
  for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { Work(); });
}

PdfDrawingPool::~PdfDrawingPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

int PdfDrawingPool::Add(std::vector<render::Page> pages, std::filesystem::path pdf) {
  std::unique_lock lock(mutex_);
  // Holds the caller while the queue is full, which bounds the pages kept in memory: 3 threads
  // allow 6 waiting jobs.
  changed_.wait(lock, [&] { return queue_.size() < limit_; });
  const int number = static_cast<int>(outcomes_.size());
  outcomes_.emplace_back();
  queue_.push_back({number, std::move(pages), std::move(pdf)});
  changed_.notify_all();
  return number;
}

std::vector<std::string> PdfDrawingPool::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
  return outcomes_;
}

int PdfDrawingPool::Done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

void PdfDrawingPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || !queue_.empty(); });
    // Reached only when ending, so jobs still queued at destruction are drawn first.
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Raised under the same lock as the pop, or Finish could see an empty queue while this job is
    // still being drawn.
    ++busy_;
    changed_.notify_all();  // room in the queue
    lock.unlock();
    std::string outcome;
    try {
      render::PdfDocument document(job.pdf, fonts_);
      for (const render::Page& page : job.pages) document.AddPage(page);
      document.Finish();
    } catch (const std::exception& e) {
      outcome = FormatString(msg::kPdfNotSaved, {e.what()});
    }
    job.pages.clear();
    lock.lock();
    outcomes_[job.number] = std::move(outcome);
    ++done_;
    --busy_;
    changed_.notify_all();
  }
}

int PdfDrawingPool::WorkersForThisMachine() {
  return std::max(1, CurrentMachineShare().cpus - 1);
}

}  // namespace rimbalo
