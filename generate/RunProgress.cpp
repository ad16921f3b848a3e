#include "generate/RunProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {
namespace {

// Filling and saving a company, its PDF snapshot included, takes milliseconds; rendering
// its PDF a good part of a second (measured with LibreOffice on two cores). The workbooks
// still get a visible step of the bar. Copying the sheets of one workbook for all takes
// about a third of filling them.
constexpr double kCompaniesShareWithPdf = 0.05;
constexpr double kCopiesShareOfCompanies = 0.35;
// Before this much of the run and this many seconds an estimate would only jump about.
constexpr double kEstimateFromDone = 0.02;
constexpr double kEstimateFromSeconds = 3.0;

double SteadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string TimeLeftText(double seconds) {
  long long whole = static_cast<long long>(std::ceil(std::max(0.0, seconds)));
  // Steps of 5 s below two minutes, of a minute above: an estimate is not that exact.
  if (whole < 120) {
    whole = std::max(5LL, (whole + 4) / 5 * 5);
    if (whole < 60) return FormatString(msg::kTimeLeftSeconds, {std::to_string(whole)});
    if (whole % 60 == 0) return FormatString(msg::kTimeLeftMinutes, {std::to_string(whole / 60)});
    return FormatString(msg::kTimeLeftMinutesSeconds,
                        {std::to_string(whole / 60), std::to_string(whole % 60)});
  }
  const long long minutes = (whole + 59) / 60;
  if (minutes < 60) return FormatString(msg::kTimeLeftMinutes, {std::to_string(minutes)});
  if (minutes % 60 == 0) return FormatString(msg::kTimeLeftHours, {std::to_string(minutes / 60)});
  return FormatString(msg::kTimeLeftHoursMinutes,
                      {std::to_string(minutes / 60), std::to_string(minutes % 60)});
}

RunProgress::RunProgress(Progress& bar, const StopRequest& stop, int companies,
                         Arrangement arrangement, OutputKind kind, std::function<double()> clock)
    : bar_(bar),
      stop_(stop),
      companies_(std::max(1, companies)),
      allInOne_(arrangement != Arrangement::PerCompany),
      pdf_(WritesPdf(kind)),
      clock_(clock ? std::move(clock) : std::function<double()>(SteadyNow)),
      phaseStarted_(clock_()) {
  // One workbook for all begins with its sheet copies.
  if (allInOne_ && companies_ > 1) phase_ = RunPhase::SheetCopies;
  bar_.SetRange(0, kBarRange);
  bar_.SetPosition(0);
  shownBar_ = 0;
  Show();
}

double RunProgress::Share(RunPhase phase) const {
  const double companies = pdf_ ? kCompaniesShareWithPdf : 1.0;
  const double copies = allInOne_ && companies_ > 1 ? companies * kCopiesShareOfCompanies : 0.0;
  switch (phase) {
    case RunPhase::SheetCopies:
      return copies;
    case RunPhase::Companies:
      return companies - copies;
    case RunPhase::Pdfs:
      return pdf_ ? 1.0 - companies : 0.0;
  }
  return 0.0;
}

double RunProgress::Start(RunPhase phase) const {
  double start = 0;
  for (RunPhase before : {RunPhase::SheetCopies, RunPhase::Companies, RunPhase::Pdfs}) {
    if (before == phase) break;
    start += Share(before);
  }
  return start;
}

void RunProgress::BeginPhase(RunPhase phase) {
  phase_ = phase;
  phaseStarted_ = clock_();
  lower_ = upper_ = position_ = 0;
  paceFrom_ = -1;
  Show();
}

void RunProgress::SetRange(int lower, int upper) {
  // A new range within a phase starts its count again only when it is another count.
  if (lower != lower_ || upper != upper_) {
    position_ = lower;
    paceFrom_ = -1;
  }
  lower_ = lower;
  upper_ = upper;
  Show();
}

void RunProgress::SetPosition(int position) {
  // The arrangements put the bar back to 0 when a pass ends: the run's bar never goes back.
  position_ = std::max(position_, std::clamp(position, lower_, std::max(lower_, upper_)));
  // PDFs are timed from the first one finished: LibreOffice's start before it, and what
  // was rendered while the workbooks were made, say nothing of the pace.
  if (phase_ == RunPhase::Pdfs && paceFrom_ < 0 && position_ > lower_) {
    paceFrom_ = position_;
    paceSince_ = clock_();
  }
  Show();
}

double RunProgress::Done() const {
  const double inPhase =
      upper_ > lower_ ? static_cast<double>(position_ - lower_) / (upper_ - lower_) : 0.0;
  return std::clamp(Start(phase_) + Share(phase_) * inPhase, 0.0, 1.0);
}

void RunProgress::CountFinished() {
  const int count = upper_ - lower_;
  const int at = position_ - lower_;
  int finished = finished_;
  if (phase_ == RunPhase::Companies && !(pdf_ && pdfsLater_)) {
    // One workbook for all counts sheets, two per company.
    finished = allInOne_ ? at / 2 : at;
  } else if (phase_ == RunPhase::Pdfs && count > 0) {
    // The PDF phase counts the companies of the documents it renders; the rest had
    // nothing to render and are done.
    finished = companies_ - (count - at);
  }
  finished_ = std::clamp(std::max(finished_, finished), 0, companies_);
}

std::string RunProgress::Text(double done) const {
  const int count = upper_ - lower_;
  const int at = position_ - lower_;
  std::string text = FormatString(msg::kProgressCompanies,
                                  {std::to_string(finished_), std::to_string(companies_)});
  switch (phase_) {
    case RunPhase::SheetCopies:
      text += FormatString(msg::kPhaseSheetCopies, {});
      break;
    case RunPhase::Companies:
      text += FormatString(msg::kPhaseCompanies, {});
      break;
    case RunPhase::Pdfs:
      text += FormatString(msg::kPhasePdfs, {});
      break;
  }
  if (stop_.Requested()) return text + FormatString(msg::kProgressStopping, {});
  // Estimated from the current phase alone: the phases go at very different speeds, and
  // LibreOffice's start would make an estimate over the whole run wildly wrong. The later
  // phases are reckoned at the same pace per share of the bar.
  const bool fromFirst = phase_ == RunPhase::Pdfs;
  const int counted = fromFirst ? (paceFrom_ < 0 ? 0 : position_ - paceFrom_) : at;
  const double inPhase = count > 0 ? static_cast<double>(counted) / count : 0.0;
  const double elapsed = clock_() - (fromFirst ? paceSince_ : phaseStarted_);
  if (inPhase >= kEstimateFromDone && elapsed >= kEstimateFromSeconds && done < 1.0) {
    const double secondsPerShare = elapsed / (inPhase * Share(phase_));
    text += FormatString(msg::kProgressTimeLeft, {TimeLeftText(secondsPerShare * (1.0 - done))});
  }
  return text;
}

void RunProgress::Show() {
  CountFinished();
  const double done = Done();
  const int position = static_cast<int>(done * kBarRange);
  if (position != shownBar_) {
    bar_.SetPosition(position);
    shownBar_ = position;
  }
  std::string text = Text(done);
  if (text != shownText_) {
    bar_.SetText(text);
    shownText_ = std::move(text);
  }
}

void RunProgress::Clear() {
  bar_.SetPosition(0);
  bar_.SetText("");
  shownBar_ = 0;
  shownText_.clear();
}

}  // namespace rimbalo
