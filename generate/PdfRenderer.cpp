/*
 * Converts office documents to PDF by running several LibreOffice processes side by side, each on
 * a batch of sources with its own profile folder. Render splits the sources into batches, hands
 * them to free slots, polls the processes and judges each batch by the PDF files it left, not by
 * an exit code. The finish lambda records the results and frees the slot, whether its process
 * ended, timed out, was stopped or never started. Sources still without a finished PDF get one
 * more round, split anew.
 */
#include "generate/PdfRenderer.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "generate/Utf8Path.h"
#include "generate/pdf/ChildProcess.h"
#include "generate/pdf/FinishedPdf.h"
#include "generate/pdf/OfficeInstall.h"
#include "generate/pdf/OfficeProfile.h"
#include "generate/pdf/PdfJoiner.h"

namespace rimbalo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// finish tells a killed process by comparing these pointers, not their characters, so its callers
// must pass these very constants.
const char* const kTimedOut = "LibreOfficeによるPDFへの変換が制限時間内に終わりませんでした";
const char* const kNotMade = "LibreOfficeによるPDFへの変換に失敗しました";
const char* const kNotStarted = "LibreOfficeを起動できませんでした";
const char* const kStopped = "中止したため作成しませんでした";

// Whether `pdf` has appeared at all, for the progress count while a batch runs.
bool HasAppeared(const std::filesystem::path& pdf) {
  std::error_code ec;
  // On an error file_size returns the largest value, which is above 0, so ec must be checked as
  // well. A PDF counted here may still be half written.
  return std::filesystem::file_size(pdf, ec) > 0 && !ec;
}

// One process slot: the process running in it, its batch and its profile.
struct Slot {
  std::optional<ChildProcess> child;
  std::vector<int> batch;  // indexes into the sources
  Clock::time_point deadline;
  std::filesystem::path profile;
  bool profileReady = false;    // seeded and not used by a killed process
  std::filesystem::path fonts;  // the font mapping in the profile, if any
};

}  // namespace

PdfRenderer::PdfRenderer(PdfRendererOptions options) : options_(std::move(options)) {
  // A configured path that is not executable leaves executable_ empty without a search, and Render
  // then fails each source with kNotStarted.
  if (options_.executable) {
    if (IsExecutableFile(*options_.executable)) executable_ = options_.executable;
  } else {
    executable_ = FindOfficeExecutable();
  }
  joiner_ = options_.joiner ? (IsExecutableFile(*options_.joiner) ? options_.joiner : std::nullopt)
                            : FindPdfJoiner();
}

std::vector<RenderOutcome> PdfRenderer::Render(const std::vector<std::filesystem::path>& sources,
                                               const std::filesystem::path& workFolder,
                                               const std::function<void(int)>& onPoll,
                                               const std::vector<int>& weights,
                                               const std::function<bool()>& stopRequested) const {
  std::vector<RenderOutcome> outcomes(sources.size());
  if (sources.empty()) return outcomes;
  if (!executable_) {
    for (auto& o : outcomes) o.error = kNotStarted;
    return outcomes;
  }
  // All PDFs land in one folder under the source's stem, so a/x.xlsx and b/x.xlsx would both
  // become out/x.pdf.
  std::set<std::filesystem::path> stems;
  for (const auto& s : sources) {
    if (!s.is_absolute() || !stems.insert(s.stem()).second)
      throw std::invalid_argument("PdfRenderer: sources need absolute paths and distinct stems");
  }

  const auto outFolder = workFolder / "out";
  std::filesystem::create_directories(outFolder);
  const auto log = workFolder / "soffice.log";
  for (size_t i = 0; i < sources.size(); ++i)
    outcomes[i].pdf = outFolder / sources[i].filename().replace_extension(".pdf");

  std::string version =
      DetectOfficeVersion(*executable_, workFolder, std::chrono::seconds(10)).value_or("");

  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  int processes = options_.maxProcesses > 0
                      ? options_.maxProcesses
                      : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  std::vector<Slot> slots(processes);
  // LibreOffice hands its files to an already running instance that uses the same profile, so
  // parallel processes need separate ones.
  for (int s = 0; s < processes; ++s)
    slots[s].profile = workFolder / ("profile" + std::to_string(s));

  const auto weight = [&](int i) {
    return static_cast<size_t>(i) < weights.size() ? std::max(1, weights[i]) : 1;
  };
  std::vector<bool> done(sources.size(), false);
  std::vector<const char*> reason(sources.size(), kNotMade);
  int doneCount = 0;
  int reported = 0;

  const auto stopping = [&] { return stopRequested && stopRequested(); };
  bool stopped = false;
  // Each round sends what is still missing; the second round is the one retry.
  for (int round = 0; round < 2 && !stopped; ++round) {
    std::vector<int> missing;
    for (size_t i = 0; i < sources.size(); ++i)
      if (!done[i]) missing.push_back(static_cast<int>(i));
    if (missing.empty()) break;

    // Spread the work over the slots, never more than maxBatchFiles units in one process.
    int total = 0;
    for (int i : missing) total += weight(i);
    // Rounded up: 10 units over 4 processes give (10 + 3) / 4 = 3, so ten files of weight 1 go out
    // as 3, 3, 3 and 1 unless maxBatchFiles is lower.
    const int perProcess = (total + processes - 1) / processes;
    const int batchSize = std::clamp(perProcess, 1, std::max(1, options_.maxBatchFiles));
    std::deque<std::vector<int>> queue;
    int load = 0;
    for (int i : missing) {
      // A source heavier than batchSize still goes out, alone: it opens a new batch and the next
      // source opens another.
      if (queue.empty() || load + weight(i) > batchSize) {
        queue.emplace_back();
        load = 0;
      }
      queue.back().push_back(i);
      load += weight(i);
    }

    // Judges a batch whose process has ended (or was ended), and frees its slot.
    auto finish = [&](Slot& slot, const char* why) {
      const bool wasKilled = why == kTimedOut || why == kStopped;
      for (int i : slot.batch) {
        reason[i] = why;
        if (IsFinishedPdf(outcomes[i].pdf)) {
          done[i] = true;
          ++doneCount;
        } else {
          std::error_code ec;
          std::filesystem::remove(outcomes[i].pdf, ec);  // a cut-off leftover
        }
      }
      if (wasKilled) slot.profileReady = false;  // it may hold a lock or half a write
      slot.child.reset();
      slot.batch.clear();
    };

    // The check for nothing running comes after the start step, so when the last batches all fail
    // to start the round ends without a wait.
    while (true) {
      if (stopping()) {
        // What a process finished before it was ended is kept; the rest is removed.
        for (auto& slot : slots) {
          if (!slot.child) continue;
          slot.child->Kill();
          finish(slot, kStopped);
        }
        for (const auto& batch : queue)
          for (int i : batch) reason[i] = kStopped;
        stopped = true;
        break;
      }
      for (auto& slot : slots) {
        if (slot.child || queue.empty()) continue;
        // Moved into the slot before anything can throw, so that finish in the catch below knows
        // which sources failed.
        slot.batch = std::move(queue.front());
        queue.pop_front();
        try {
          if (!slot.profileReady) {
            std::filesystem::remove_all(slot.profile);
            SeedOfficeProfile(slot.profile, version);
#ifndef _WIN32
            slot.fonts = WriteFontMapping(slot.profile);
#endif
            slot.profileReady = true;
          }
          std::vector<std::string> args = {"-env:UserInstallation=" + FileUrl(slot.profile),
                                           "--headless",
                                           "--norestore",
                                           "--convert-to",
                                           "pdf",
                                           "--outdir",
                                           PathToUtf8(outFolder)};
          for (int i : slot.batch) args.push_back(PathToUtf8(sources[i]));
          std::vector<std::pair<std::string, std::string>> overrides;
          if (!slot.fonts.empty()) overrides.emplace_back("FONTCONFIG_FILE", slot.fonts.string());
          slot.child = ChildProcess::Start(*executable_, args, log, overrides);
          int units = 0;
          for (int i : slot.batch) units += weight(i);
          // With a base of 60 s and 10 s per file, a batch of weights 1 and 3 gets 60 + 4 * 10 =
          // 100 s. Time spent in the queue does not count.
          slot.deadline = Clock::now() + options_.batchTimeBase + options_.batchTimePerFile * units;
        } catch (const std::exception&) {
          finish(slot, kNotStarted);
        }
      }
      const bool running = std::any_of(slots.begin(), slots.end(),
                                       [](const Slot& s) { return s.child.has_value(); });
      if (!running && queue.empty()) break;

      std::this_thread::sleep_for(kPollInterval);
      int appearing = 0;
      for (auto& slot : slots) {
        if (!slot.child) continue;
        // Asked before the deadline, so a process that has ended by itself is not treated as
        // killed, even when late, and its profile stays in use.
        if (slot.child->HasEnded()) {
          finish(slot, kNotMade);
        } else if (Clock::now() > slot.deadline) {
          slot.child->Kill();
          finish(slot, kTimedOut);
        } else {
          for (int i : slot.batch) appearing += HasAppeared(outcomes[i].pdf) ? 1 : 0;
        }
      }
      // Files that appeared can be removed again by finish; the maximum keeps the reported count
      // from falling.
      reported = std::max(reported, doneCount + appearing);
      if (onPoll) onPoll(reported);
    }
  }

  for (size_t i = 0; i < sources.size(); ++i) {
    // pdf stays set for a failed source too; error is what tells them apart.
    if (!done[i]) outcomes[i].error = reason[i];
  }
  if (onPoll) onPoll(std::max(reported, doneCount));
  return outcomes;
}

}  // namespace rimbalo
