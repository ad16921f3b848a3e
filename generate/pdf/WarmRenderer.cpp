#include "generate/pdf/WarmRenderer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/SystemErrorText.h"
#include "generate/pdf/FinishedPdf.h"
#include "generate/pdf/OfficeInstall.h"
#include "generate/pdf/OfficePool.h"
#include "generate/pdf/OfficeProfile.h"
#include "generate/pdf/PdfJoiner.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr int kAttempts = 2;  // the document, and once more in a fresh process
constexpr int kStartsPerSlot = 2;
constexpr Clock::rep kNoDeadline = Clock::time_point::max().time_since_epoch().count();

// One process slot: its thread, its office while one runs, and the time it must answer by.
struct Slot {
  std::thread thread;
  std::mutex officeMutex;
  WarmOffice* office = nullptr;  // the running office, for the watching thread to end
  std::atomic<Clock::rep> deadline{kNoDeadline};
  std::atomic<bool> timedOut{false};
};

// A name no other run's pipe has: the process id, a random part (a process in another
// pid namespace sharing /tmp may have the same id), the slot and the start.
std::string PipeName(int slot, int start) {
#ifndef _WIN32
  const long id = static_cast<long>(getpid());
#else
  const long id = 0;
#endif
  static const unsigned token = std::random_device()();
  return "rimbalo-" + std::to_string(id) + "-" + std::to_string(token) + "-" +
         std::to_string(slot) + "-" + std::to_string(start);
}

}  // namespace

std::vector<std::vector<int>> WarmParts(const std::vector<FilledSheet>& sheets) {
  std::vector<std::vector<int>> parts;
  for (int i = 0; i < static_cast<int>(sheets.size()); ++i) {
    if (parts.empty() || sheets[parts.back().back()].templateSheet >= sheets[i].templateSheet)
      parts.emplace_back();
    parts.back().push_back(i);
  }
  return parts;
}

std::string WarmRefusal(const WarmDocument& document, const TemplateFacts& facts, bool canJoin) {
  if (facts.sheets != document.templateSheets)
    return "LibreOffice reads the template's sheets differently";
  for (const auto& sheet : document.sheets)
    if (sheet.templateSheet < 0 || sheet.templateSheet >= facts.sheets)
      return "a sheet does not come from the template";
  const auto parts = WarmParts(document.sheets);
  if (parts.empty()) return "no sheets";
  if (parts.size() > 1 && !canJoin) return "no program to join PDF documents";
  // An export leaves sheets out by clearing their print areas (hidden sheets were still
  // printed by LibreOffice 7.4); a sheet without one would print whole instead.
  if (!facts.printAreas)
    for (const auto& part : parts)
      if (static_cast<int>(part.size()) != facts.sheets)
        return "an export would need a sheet without a print area left out";
  if (facts.nameFields) return "headers or footers print names or fields";
  const bool whole = !document.part && parts.size() == 1 &&
                     static_cast<int>(document.sheets.size()) == document.templateSheets;
  if (facts.pageFields && !whole) return "headers or footers number the pages";
  return {};
}

// The run's documents and processes, shared by the slots' threads, the watching thread
// and the caller.
struct WarmRenderer::Session {
  WarmRendererOptions options;
  std::filesystem::path folder;
  std::filesystem::path log;
  std::string extension;                    // the template's, for the copies each office loads
  std::shared_future<std::string> version;  // asked while the run goes on

  mutable std::mutex mutex;
  std::condition_variable wake;
  // Deques: a slot keeps a reference to its document while more are added.
  std::deque<WarmDocument> documents;
  std::deque<WarmOutcome> outcomes;
  std::deque<int> attempts;
  std::deque<bool> settled;
  std::deque<int> queue;  // documents still to render
  bool closed = false;    // no more documents will come
  bool stopping = false;  // the run was stopped, or the renderer is going
  std::atomic<int> done{0};

  std::vector<Slot> slots;  // made once; a slot's thread starts with its first document
  int started = 0;
  std::atomic<int> ended{0};  // slots whose thread is through
  std::thread watcher;
  std::atomic<bool> watching{true};

  // Records the outcome of document `d`: finished either way, or, while tries are left
  // and the run goes on, back to the queue for a fresh process.
  void Settle(int d, WarmOutcome outcome, bool retry) {
    std::lock_guard<std::mutex> lock(mutex);
    // A document finished in the moment of the stop is kept; the rest was abandoned.
    if (stopping && outcome.coldInstead) {
      outcome = {{}, false, true, FormatString(msg::kNotMadeAsStopped, {})};
    } else if (retry && ++attempts[d] < kAttempts) {
      queue.push_front(d);
      wake.notify_one();
      return;
    }
    if (!outcome.coldInstead && !outcome.stopped) outcome.pdf = outcomes[d].pdf;
    // The bar counts what was dealt with, not what a stop dropped.
    if (!outcome.stopped) {
      ++done;
      settled[d] = true;
    }
    outcomes[d] = std::move(outcome);
  }

  // Takes the next document for a slot, waiting for one; -1 when there will be none.
  int Next() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [&] { return stopping || closed || !queue.empty(); });
    if (stopping || queue.empty()) return -1;
    const int d = queue.front();
    queue.pop_front();
    return d;
  }

  // Whether the run was stopped or the renderer is going.
  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }

  // A slot's thread: starts its office, then renders documents until there are none.
  void Work(int index, Slot& slot);
  // Starts the thread of slot `index`.
  void StartSlot(int index);
  // Drops the queued documents as stopped and ends every office at once.
  void Stop();
};

void WarmRenderer::Session::Work(int index, Slot& slot) {
  std::unique_ptr<WarmOffice> office;
  TemplateFacts facts;
  int starts = 0;
  int failedStarts = 0;
  std::string startFailure;
  auto setDeadline = [&](std::chrono::milliseconds limit) {
    slot.deadline = (Clock::now() + limit).time_since_epoch().count();
  };
  auto endOffice = [&] {
    {
      std::lock_guard<std::mutex> lock(slot.officeMutex);
      slot.office = nullptr;
    }
    office.reset();
    slot.timedOut = false;
    slot.deadline = kNoDeadline;
  };
  // Starts an office with the template loaded; false when it could not be.
  auto startOffice = [&] {
    try {
      const auto profile =
          folder / ("profile" + std::to_string(index) + "-" + std::to_string(starts));
      std::filesystem::remove_all(profile);
      SeedOfficeProfile(profile, version.get());
      std::vector<std::pair<std::string, std::string>> environment;
#ifndef _WIN32
      environment.emplace_back("FONTCONFIG_FILE", WriteFontMapping(profile).string());
      // An office is ended by a kill, which leaves its temporary files: they stay inside
      // the staging folder, which goes with the run.
      std::filesystem::create_directories(profile / "tmp");
      environment.emplace_back("TMPDIR", (profile / "tmp").string());
#endif
      // A start and the template's load: twice a document's base, as a busy machine
      // slows a cold start most.
      setDeadline(options.timeBase * 2);
      auto started = std::make_unique<WarmOffice>(options.program, profile,
                                                  PipeName(index, starts++), log, environment);
      {
        std::lock_guard<std::mutex> lock(slot.officeMutex);
        office = std::move(started);
        slot.office = office.get();
      }
      // Checked after the office is known to the slot: a stop either saw it or is seen here.
      if (Stopping()) throw std::runtime_error("stopped");
      office->Connect(static_cast<int>(
          std::chrono::duration_cast<std::chrono::seconds>(options.timeBase * 2).count()));
      const auto copy =
          folder / ("template-" + std::to_string(index) + "-" + std::to_string(starts) + extension);
      std::filesystem::copy_file(folder / "template", copy,
                                 std::filesystem::copy_options::overwrite_existing);
      facts = office->Load(copy);
      slot.deadline = kNoDeadline;
      failedStarts = 0;
      return true;
    } catch (const std::exception& e) {
      startFailure = slot.timedOut ? "LibreOffice did not start in time" : ExceptionText(e);
      endOffice();
      // After a stop no office is started again.
      failedStarts = Stopping() ? kStartsPerSlot : failedStarts + 1;
      return false;
    }
  };

  // Started before the first document is taken: the start overlaps the run's own work.
  startOffice();
  while (true) {
    const int d = Next();
    if (d < 0) break;
    while (!office && failedStarts < kStartsPerSlot && !startOffice()) {
    }
    if (!office) {
      // This slot cannot keep an office up: the document goes the cold way.
      Settle(d, {{}, true, false, "LibreOffice could not be started: " + startFailure}, false);
      continue;
    }
    const WarmDocument* document;
    std::filesystem::path pdf;
    {
      std::lock_guard<std::mutex> lock(mutex);
      document = &documents[d];
      pdf = outcomes[d].pdf;
    }
    const std::string refusal = WarmRefusal(*document, facts, options.joiner.has_value());
    if (!refusal.empty()) {
      Settle(d, {{}, true, false, refusal}, false);
      continue;
    }
    const auto parts = WarmParts(document->sheets);
    std::vector<std::filesystem::path> files;
    std::string why;
    const int companies = std::max<int>(1, (document->sheets.size() + 1) / 2);
    setDeadline(options.timeBase + options.timePerCompany * companies);
    try {
      for (size_t p = 0; p < parts.size(); ++p) {
        std::vector<const FilledSheet*> sheets;
        for (int s : parts[p]) sheets.push_back(&document->sheets[s]);
        files.push_back(parts.size() == 1 ? pdf
                                          : folder / ("doc" + std::to_string(d) + "-" +
                                                      std::to_string(p) + ".pdf"));
        std::error_code ec;
        std::filesystem::remove(files.back(), ec);
        office->Export(sheets, files.back());
        if (!IsFinishedPdf(files.back())) {
          why = "LibreOffice made no finished PDF";
          break;
        }
      }
    } catch (const std::exception& e) {
      why = slot.timedOut ? "LibreOffice did not finish in time" : ExceptionText(e);
    }
    slot.deadline = kNoDeadline;
    if (why.empty() && parts.size() > 1) {
      const auto limit = std::chrono::seconds(60) + std::chrono::milliseconds(500) * parts.size();
      why = JoinPdfs(*options.joiner, files, pdf, folder / "join.log",
                     std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    }
    if (parts.size() > 1) {
      std::error_code ec;
      for (const auto& file : files) std::filesystem::remove(file, ec);
    }
    if (why.empty()) {
      Settle(d, {}, false);
    } else {
      std::error_code ec;
      std::filesystem::remove(pdf, ec);
      endOffice();  // a fresh process for what comes next
      Settle(d, {{}, true, false, why}, true);
    }
  }
  endOffice();
}

void WarmRenderer::Session::StartSlot(int index) {
  Slot& slot = slots[index];
  slot.thread = std::thread([this, index, &slot] {
    try {
      Work(index, slot);
    } catch (...) {
      // What this slot left undone goes to the cold path in Finish.
    }
    ++ended;
    std::lock_guard<std::mutex> lock(mutex);
    wake.notify_all();
  });
}

void WarmRenderer::Session::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    for (int d : queue) outcomes[d] = {{}, false, true, FormatString(msg::kNotMadeAsStopped, {})};
    queue.clear();
    wake.notify_all();
  }
  for (auto& slot : slots) {
    std::lock_guard<std::mutex> lock(slot.officeMutex);
    if (slot.office) slot.office->Kill();
  }
}

WarmRenderer::WarmRenderer(WarmRendererOptions options, const std::filesystem::path& templateFile,
                           const std::filesystem::path& workFolder)
    : session_(std::make_unique<Session>()) {
  Session& s = *session_;
  s.options = std::move(options);
  s.folder = workFolder / "warm";
  s.log = workFolder / "soffice-warm.log";
  s.extension = templateFile.extension().string();
  std::filesystem::create_directories(s.folder);
  // The template is read once here; each office loads a private copy of its own, so no
  // lock file lands beside the user's template and no office's lock stops another's load.
  std::filesystem::copy_file(templateFile, s.folder / "template",
                             std::filesystem::copy_options::overwrite_existing);
  s.version =
      std::async(std::launch::async, [program = s.options.program, workFolder] {
        return DetectOfficeVersion(program, workFolder, std::chrono::seconds(10)).value_or("");
      }).share();
  // The documents are not known yet: a process starts only once there is one for it.
  const int processes = s.options.processes > 0 ? s.options.processes
                                                : OfficePoolSize(CurrentMachineShare(),
                                                                 std::numeric_limits<int>::max());
  s.slots = std::vector<Slot>(std::max(1, processes));
  // Watches the time limits for as long as the renderer lives.
  s.watcher = std::thread([&s] {
    while (s.watching) {
      std::this_thread::sleep_for(kPollInterval);
      const auto now = Clock::now().time_since_epoch().count();
      for (auto& slot : s.slots) {
        std::lock_guard<std::mutex> lock(slot.officeMutex);
        if (slot.office && now > slot.deadline.load()) {
          slot.timedOut = true;
          slot.office->Kill();
          slot.deadline = kNoDeadline;
        }
      }
    }
  });
}

WarmRenderer::~WarmRenderer() {
  Session& s = *session_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.closed = true;
  }
  s.Stop();
  for (auto& slot : s.slots)
    if (slot.thread.joinable()) slot.thread.join();
  s.watching = false;
  s.watcher.join();
}

int WarmRenderer::Add(WarmDocument document) {
  Session& s = *session_;
  int d;
  bool another;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    d = static_cast<int>(s.documents.size());
    s.documents.push_back(std::move(document));
    s.outcomes.push_back({s.folder / ("doc" + std::to_string(d) + ".pdf"), false, false, {}});
    s.attempts.push_back(0);
    s.settled.push_back(false);
    if (s.stopping) {
      s.outcomes.back() = {{}, false, true, FormatString(msg::kNotMadeAsStopped, {})};
      return d;
    }
    s.queue.push_back(d);
    s.wake.notify_one();
    another = Supported() && s.started < static_cast<int>(s.slots.size()) && s.started <= d;
    if (another) ++s.started;
  }
  if (another) s.StartSlot(s.started - 1);
  return d;
}

void WarmRenderer::StartProcesses(int documents) {
  Session& s = *session_;
  int first, last;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!Supported() || s.stopping) return;
    first = s.started;
    last = std::min<int>(static_cast<int>(s.slots.size()), s.started + std::max(0, documents));
    s.started = std::max(s.started, last);
  }
  for (int slot = first; slot < last; ++slot) s.StartSlot(slot);
}

bool WarmRenderer::Settled(int document) const {
  std::lock_guard<std::mutex> lock(session_->mutex);
  return document >= 0 && document < static_cast<int>(session_->settled.size()) &&
         session_->settled[document];
}

std::vector<WarmOutcome> WarmRenderer::Finish(const std::function<void(int)>& onPoll,
                                              const std::function<bool()>& stopRequested) {
  Session& s = *session_;
  int total;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.closed = true;
    s.wake.notify_all();
    total = static_cast<int>(s.documents.size());
  }
  if (!Supported()) {
    std::vector<WarmOutcome> outcomes(total);
    for (auto& o : outcomes) o = {{}, true, false, "built without the warm renderer"};
    return outcomes;
  }
  bool stopped = false;
  while (s.ended < s.started) {
    if (!stopped && stopRequested && stopRequested()) {
      stopped = true;
      s.Stop();
    }
    if (onPoll) onPoll(s.done);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.wake.wait_for(lock, kPollInterval);
  }
  for (auto& slot : s.slots)
    if (slot.thread.joinable()) slot.thread.join();
  std::vector<WarmOutcome> outcomes(s.outcomes.begin(), s.outcomes.end());
  for (auto& outcome : outcomes) {
    if (!outcome.coldInstead && !outcome.stopped && !IsFinishedPdf(outcome.pdf))
      outcome = {{}, true, false, "the warm path did not render it"};
  }
  if (onPoll) onPoll(s.done);
  return outcomes;
}

}  // namespace rimbalo
