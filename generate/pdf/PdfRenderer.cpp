#include "generate/pdf/PdfRenderer.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/ExecutableSearch.h"
#include "base/Utf8Path.h"
#include "generate/pdf/BatchPlan.h"
#include "generate/pdf/ChildProcess.h"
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

// Why a document was not made: a message id.
constexpr int kTimedOut = msg::kPdfConversionTimedOut;
constexpr int kNotMade = msg::kPdfConversionFailed;
constexpr int kNotStarted = msg::kOfficeNotStarted;
constexpr int kStopped = msg::kNotMadeAsStopped;

// The time on the clock that `options` set for time limits.
Clock::time_point Now(const PdfRendererOptions& options) {
  return options.clock ? options.clock() : Clock::now();
}

// Whether `pdf` has appeared at all, for the progress count while a batch runs.
bool HasAppeared(const std::filesystem::path& pdf) {
  std::error_code ec;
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

// What starting a batch needs that stays the same through a render.
struct BatchStart {
  const std::filesystem::path& executable;
  const std::filesystem::path& outFolder;
  const std::filesystem::path& log;
  const std::string& version;
  const PdfRendererOptions& options;
};

// What a render knows of its sources while it runs.
struct RenderState {
  const std::vector<std::filesystem::path>& sources;
  std::vector<RenderOutcome>& outcomes;
  const std::vector<int>& weights;
  std::vector<bool> done = std::vector<bool>(sources.size(), false);
  std::vector<int> reason = std::vector<int>(sources.size(), kNotMade);
  int doneCount = 0;
  int reported = 0;  // never goes back, though a document that appeared may be judged cut off
};

// Judges a batch whose process has ended (or was ended) for `why`, and frees its slot.
void FinishBatch(Slot& slot, int why, RenderState& state) {
  for (int i : slot.batch) {
    state.reason[i] = why;
    if (IsFinishedPdf(state.outcomes[i].pdf)) {
      state.done[i] = true;
      ++state.doneCount;
    } else {
      std::error_code ec;
      std::filesystem::remove(state.outcomes[i].pdf, ec);  // a cut-off leftover
    }
  }
  // A process ended from outside may hold a lock or half a write in its profile.
  if (why == kTimedOut || why == kStopped) slot.profileReady = false;
  slot.child.reset();
  slot.batch.clear();
}

// Starts LibreOffice on `batch` in the free `slot`, seeding its profile first when needed;
// a batch that cannot start is judged at once.
void StartBatch(Slot& slot, std::vector<int> batch, const BatchStart& start, RenderState& state) {
  slot.batch = std::move(batch);
  try {
    if (!slot.profileReady) {
      std::filesystem::remove_all(slot.profile);
      SeedOfficeProfile(slot.profile, start.version);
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
                                     PathToUtf8(start.outFolder)};
    for (int i : slot.batch) args.push_back(PathToUtf8(state.sources[i]));
    std::vector<std::pair<std::string, std::string>> overrides;
    if (!slot.fonts.empty()) overrides.emplace_back("FONTCONFIG_FILE", slot.fonts.string());
    // Its temporary files, a killed batch's left-overs too, go with the staging folder.
    std::filesystem::create_directories(slot.profile / "tmp");
    for (auto& pair : TemporaryFolderEnvironment(slot.profile / "tmp")) overrides.push_back(pair);
    slot.child = ChildProcess::Start(OfficeProcessProgram(start.executable), args, start.log,
                                     overrides, kOfficeRestartStatus);
    int units = 0;
    for (int i : slot.batch) units += SourceWeight(state.weights, i);
    slot.deadline =
        Now(start.options) + start.options.batchTimeBase + start.options.batchTimePerFile * units;
  } catch (const std::exception&) {
    FinishBatch(slot, kNotStarted, state);
  }
}

// Ends every running batch for a stop: what a process finished is kept, the rest removed,
// and the batches not started are stopped too.
void StopBatches(std::deque<std::vector<int>>& queue, std::vector<Slot>& slots,
                 RenderState& state) {
  for (auto& slot : slots) {
    if (!slot.child) continue;
    slot.child->Kill();
    FinishBatch(slot, kStopped, state);
  }
  for (const auto& batch : queue)
    for (int i : batch) state.reason[i] = kStopped;
  queue.clear();
}

// Runs the batches of `queue` in the slots, starting one whenever a slot is free, until
// every batch has ended or been ended at its deadline; reports progress to `onPoll`. False
// when `stopRequested` ended them.
bool RunBatches(std::deque<std::vector<int>> queue, std::vector<Slot>& slots,
                const BatchStart& start, RenderState& state, const std::function<void(int)>& onPoll,
                const std::function<bool()>& stopRequested) {
  while (true) {
    if (stopRequested && stopRequested()) {
      StopBatches(queue, slots, state);
      return false;
    }
    for (auto& slot : slots) {
      if (slot.child || queue.empty()) continue;
      std::vector<int> batch = std::move(queue.front());
      queue.pop_front();
      StartBatch(slot, std::move(batch), start, state);
    }
    const bool running =
        std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.child.has_value(); });
    if (!running && queue.empty()) return true;

    std::this_thread::sleep_for(kPollInterval);
    int appearing = 0;
    for (auto& slot : slots) {
      if (!slot.child) continue;
      if (slot.child->HasEnded()) {
        FinishBatch(slot, kNotMade, state);
      } else if (Now(start.options) > slot.deadline) {
        slot.child->Kill();
        FinishBatch(slot, kTimedOut, state);
      } else {
        for (int i : slot.batch) appearing += HasAppeared(state.outcomes[i].pdf) ? 1 : 0;
      }
    }
    state.reported = std::max(state.reported, state.doneCount + appearing);
    if (onPoll) onPoll(state.reported);
  }
}

}  // namespace

PdfRenderer::PdfRenderer(PdfRendererOptions options) : options_(std::move(options)) {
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
    for (auto& o : outcomes) o.error = FormatString(kNotStarted, {});
    return outcomes;
  }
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

  const int processes =
      options_.maxProcesses > 0
          ? options_.maxProcesses
          : OfficePoolSize(CurrentMachineShare(), static_cast<int>(sources.size()));
  std::vector<Slot> slots(processes);
  for (int s = 0; s < processes; ++s)
    slots[s].profile = workFolder / ("profile" + std::to_string(s));

  RenderState state{sources, outcomes, weights};
  const BatchStart start{*executable_, outFolder, log, version, options_};
  // Each round sends what is still missing; the second round is the one retry.
  for (int round = 0; round < 2; ++round) {
    std::vector<int> missing;
    for (size_t i = 0; i < sources.size(); ++i)
      if (!state.done[i]) missing.push_back(static_cast<int>(i));
    if (missing.empty()) break;
    const auto batches = PlanBatches(missing, weights, processes, options_.maxBatchFiles);
    if (!RunBatches({batches.begin(), batches.end()}, slots, start, state, onPoll, stopRequested))
      break;
  }

  for (size_t i = 0; i < sources.size(); ++i) {
    if (!state.done[i]) outcomes[i].error = FormatString(state.reason[i], {});
  }
  if (onPoll) onPoll(std::max(state.reported, state.doneCount));
  return outcomes;
}

}  // namespace rimbalo
