#include "generate/pdf/WarmRenderer.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "generate/pdf/FinishedPdf.h"
#include "generate/pdf/OfficeInstall.h"
#include "generate/pdf/OfficeProfile.h"
#include "generate/pdf/PdfJoiner.h"

namespace rimbalo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr int kAttempts = 2;  // the document, and once more in a fresh process
constexpr int kStartsPerSlot = 2;

// The work shared by the slots' threads and the watching thread.
struct Shared {
  std::mutex mutex;
  std::deque<int> queue;      // documents still to render
  std::vector<int> attempts;  // per document
  std::atomic<int> done{0};   // documents finished either way
  std::vector<WarmOutcome>* outcomes = nullptr;
};

// One process slot: its thread, its office while one runs, and the time it must answer by.
struct Slot {
  std::thread thread;
  std::mutex officeMutex;
  WarmOffice* office = nullptr;  // the running office, for the watching thread to end
  std::atomic<Clock::rep> deadline{Clock::time_point::max().time_since_epoch().count()};
  std::atomic<bool> timedOut{false};
};

// A name no other run's pipe has: the process id, the slot and the start.
std::string PipeName(int slot, int start) {
#ifndef _WIN32
  const long id = static_cast<long>(getpid());
#else
  const long id = 0;
#endif
  return "rimbalo-" + std::to_string(id) + "-" + std::to_string(slot) + "-" + std::to_string(start);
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
  // Each export prints the whole template: sheets hidden for an export were still
  // printed by LibreOffice 7.4, so pages of one kind only (by kind) go the cold way.
  for (const auto& part : parts)
    if (static_cast<int>(part.size()) != facts.sheets)
      return "an export would need some of the template's sheets left out";
  if (facts.nameFields) return "headers or footers print names or fields";
  const bool whole =
      parts.size() == 1 && static_cast<int>(document.sheets.size()) == document.templateSheets;
  if (facts.pageFields && !whole) return "headers or footers number the pages";
  return {};
}

std::vector<WarmOutcome> WarmRenderer::Render(const std::filesystem::path& templateFile,
                                              const std::vector<WarmDocument>& documents,
                                              const std::filesystem::path& workFolder,
                                              const std::function<void(int)>& onPoll) const {
  std::vector<WarmOutcome> outcomes(documents.size());
  if (documents.empty()) return outcomes;
  if (!Supported()) {
    for (auto& o : outcomes) o = {{}, true, "built without the warm renderer"};
    return outcomes;
  }
  const auto folder = workFolder / "warm";
  std::filesystem::create_directories(folder);
  const auto log = workFolder / "soffice-warm.log";
  // The template is read once here; each office loads a private copy of its own, so no
  // lock file lands beside the user's template and no office's lock stops another's load.
  std::filesystem::copy_file(templateFile, folder / "template",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string version =
      DetectOfficeVersion(options_.program, workFolder, std::chrono::seconds(10)).value_or("");

  Shared shared;
  shared.outcomes = &outcomes;
  shared.attempts.assign(documents.size(), 0);
  for (size_t i = 0; i < documents.size(); ++i) {
    shared.queue.push_back(static_cast<int>(i));
    outcomes[i].pdf = folder / ("doc" + std::to_string(i) + ".pdf");
  }
  const int processes =
      std::clamp(options_.processes > 0 ? options_.processes
                                        : static_cast<int>(std::thread::hardware_concurrency()),
                 1, static_cast<int>(documents.size()));

  // Marks document `d` finished, or gives it back for one more try in a fresh process.
  auto fail = [&](int d, const std::string& why) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (++shared.attempts[d] < kAttempts) {
      shared.queue.push_front(d);
      return;
    }
    outcomes[d] = {{}, true, why};
    ++shared.done;
  };

  auto work = [&](int index, Slot& slot) {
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
    };
    while (true) {
      int d;
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.queue.empty()) break;
        d = shared.queue.front();
        shared.queue.pop_front();
      }
      if (!office) {
        if (failedStarts >= kStartsPerSlot) {
          // This slot cannot keep an office up: leave the document to another slot or
          // to the cold path.
          std::lock_guard<std::mutex> lock(shared.mutex);
          outcomes[d] = {{}, true, "LibreOffice could not be started: " + startFailure};
          ++shared.done;
          continue;
        }
        try {
          const auto profile =
              folder / ("profile" + std::to_string(index) + "-" + std::to_string(starts));
          std::filesystem::remove_all(profile);
          SeedOfficeProfile(profile, version);
          std::vector<std::pair<std::string, std::string>> environment;
#ifndef _WIN32
          environment.emplace_back("FONTCONFIG_FILE", WriteFontMapping(profile).string());
#endif
          // A start and the template's load: twice a document's base, as a busy machine
          // slows a cold start most.
          setDeadline(options_.timeBase * 2);
          office = std::make_unique<WarmOffice>(options_.program, profile,
                                                PipeName(index, starts++), log, environment);
          {
            std::lock_guard<std::mutex> lock(slot.officeMutex);
            slot.office = office.get();
          }
          office->Connect(static_cast<int>(
              std::chrono::duration_cast<std::chrono::seconds>(options_.timeBase * 2).count()));
          const auto copy = folder / ("template-" + std::to_string(index) + "-" +
                                      std::to_string(starts) + templateFile.extension().string());
          std::filesystem::copy_file(folder / "template", copy,
                                     std::filesystem::copy_options::overwrite_existing);
          facts = office->Load(copy);
          failedStarts = 0;
        } catch (const std::exception& e) {
          endOffice();
          ++failedStarts;
          startFailure = e.what();
          std::lock_guard<std::mutex> lock(shared.mutex);
          shared.queue.push_front(d);  // the document itself was not tried
          continue;
        }
      }

      const WarmDocument& document = documents[d];
      const std::string refusal = WarmRefusal(document, facts, options_.joiner.has_value());
      if (!refusal.empty()) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        outcomes[d] = {{}, true, refusal};
        ++shared.done;
        continue;
      }
      const auto parts = WarmParts(document.sheets);
      std::vector<std::filesystem::path> files;
      std::string why;
      const int companies = std::max<int>(1, (document.sheets.size() + 1) / 2);
      setDeadline(options_.timeBase + options_.timePerCompany * companies);
      try {
        for (size_t p = 0; p < parts.size(); ++p) {
          std::vector<const FilledSheet*> sheets;
          for (int s : parts[p]) sheets.push_back(&document.sheets[s]);
          files.push_back(parts.size() == 1 ? outcomes[d].pdf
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
        why = slot.timedOut ? "LibreOffice did not finish in time" : e.what();
      }
      slot.deadline = Clock::time_point::max().time_since_epoch().count();
      if (why.empty() && parts.size() > 1) {
        const auto limit = std::chrono::seconds(60) + std::chrono::milliseconds(500) * parts.size();
        why = JoinPdfs(*options_.joiner, files, outcomes[d].pdf, folder / "join.log",
                       std::chrono::duration_cast<std::chrono::milliseconds>(limit));
      }
      if (parts.size() > 1) {
        std::error_code ec;
        for (const auto& file : files) std::filesystem::remove(file, ec);
      }
      if (why.empty()) {
        ++shared.done;
      } else {
        std::error_code ec;
        std::filesystem::remove(outcomes[d].pdf, ec);
        endOffice();  // a fresh process for what comes next
        fail(d, why);
      }
    }
    endOffice();
  };

  std::atomic<int> finished{0};
  std::vector<Slot> slots(processes);
  for (int s = 0; s < processes; ++s) {
    slots[s].thread = std::thread([&, s] {
      try {
        work(s, slots[s]);
      } catch (...) {
        // What this slot left undone goes to the cold path below.
      }
      ++finished;
    });
  }

  // Watches the time limits until every slot's thread is through.
  while (finished < processes) {
    std::this_thread::sleep_for(kPollInterval);
    const auto now = Clock::now().time_since_epoch().count();
    for (auto& slot : slots) {
      std::lock_guard<std::mutex> lock(slot.officeMutex);
      if (slot.office && now > slot.deadline.load()) {
        slot.timedOut = true;
        slot.office->Kill();
        slot.deadline = Clock::time_point::max().time_since_epoch().count();
      }
    }
    if (onPoll) onPoll(shared.done);
  }
  for (auto& slot : slots) slot.thread.join();
  for (auto& outcome : outcomes) {
    if (!outcome.coldInstead && !IsFinishedPdf(outcome.pdf))
      outcome = {{}, true, "the warm path did not render it"};
  }
  if (onPoll) onPoll(shared.done);
  return outcomes;
}

}  // namespace rimbalo
