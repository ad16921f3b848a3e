#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/DisplayList.h"
#include "render/FontCatalogue.h"

namespace rimbalo {

// Draws laid-out documents into PDF files on worker threads while the run fills the next
// workbooks: layout needs the workbook, drawing only the pages.
class PdfDrawingPool {
 public:
  // `threads` workers (at least one).
  PdfDrawingPool(std::shared_ptr<const render::FontCatalogue> fonts, int threads);
  // Waits for the documents queued so far.
  ~PdfDrawingPool();
  PdfDrawingPool(const PdfDrawingPool&) = delete;
  PdfDrawingPool& operator=(const PdfDrawingPool&) = delete;

  // Queues `pages` to be drawn into `pdf`, waiting while many wait already (so memory stays
  // bounded); returns the document's number, from 0.
  int Add(std::vector<render::Page> pages, std::filesystem::path pdf);
  // Waits until every document queued is drawn; by number, empty or why it was not made.
  std::vector<std::string> Finish();
  // How many documents are drawn (or failed) so far.
  int Done() const;

  // Workers for a machine: the CPUs this process may use (affinity, a container's quota),
  // less the one that fills workbooks.
  static int WorkersForThisMachine();

 private:
  struct Job {
    int number = 0;
    std::vector<render::Page> pages;
    std::filesystem::path pdf;
  };
  void Work();

  std::shared_ptr<const render::FontCatalogue> fonts_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::vector<std::string> outcomes_;
  int done_ = 0;
  int busy_ = 0;
  bool ending_ = false;
  size_t limit_;
  std::vector<std::thread> workers_;
};

}  // namespace rimbalo
