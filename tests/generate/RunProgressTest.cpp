/*
 * Checks the single progress bar and text that RunProgress makes from the separate phases of a
 * run: copying sheets, filling companies and making PDFs. Drive() plays a list of steps into it,
 * and Bar keeps the latest position and text as well as the earlier texts. The clock is passed in
 * as a function, so the estimates of time left can be worked out exactly. The last test covers the
 * rounding of those estimates.
 */
#include "generate/RunProgress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RecordingProgress.h"

namespace rimbalo::test {
namespace {

// The window's bar as a run leaves it: its last position and text.
class Bar : public RecordingProgress {
 public:
  // Starts at a value outside the bar's range, so a position that was not set cannot pass for 0.
  int position = -1;
  std::string text;
  void SetPosition(int p) override {
    RecordingProgress::SetPosition(p);
    position = p;
  }
  // Keeps the whole series as well as the latest text, because one test compares each count with
  // the one before it.
  void SetText(const std::string& t) override {
    text = t;
    texts.push_back(t);
  }
  std::vector<std::string> texts;
};

// A negative upper means that no range is given for the step, as when a phase has begun but its
// size is not yet known.
struct Step {
  RunPhase phase;
  int upper;
  int position;
};

// A run of 100 companies taken through `steps`, its backend making PDFs after the
// workbooks when `pdfsLater`.
void Drive(RunProgress& progress, const std::vector<Step>& steps, bool pdfsLater) {
  // Has to be told before the first phase, since it decides whether the company count moves with
  // the workbooks or waits for the PDFs.
  if (pdfsLater) progress.PdfsMadeLater();
  std::optional<RunPhase> phase;
  for (const Step& step : steps) {
    // The optional starts empty and so differs from any phase, which makes the first step begin
    // one. Later steps of the same phase do not begin it again.
    if (phase != step.phase) progress.BeginPhase(step.phase);
    phase = step.phase;
    if (step.upper >= 0) progress.SetRange(0, step.upper);
    progress.SetPosition(step.position);
  }
}

// Without PDFs, 37 of 100 companies give 370 of 1000. With PDFs, the work before them gets 50 of
// the 1000 and the PDFs 950: 37 of 100 PDFs give 50 + 351.5, shown as 401. In the case of 98 PDFs,
// two companies already count as finished, so ten PDFs make 12.
TEST(RunProgress, WeighsThePhasesByTheirWorkAndCountsCompaniesFinished) {
  const struct {
    const char* what;
    int houhou;
    int fileType;
    bool pdfsLater;
    std::vector<Step> steps;
    int bar;  // of RunProgress::kBarRange
    std::string text;
  } cases[] = {
      {"workbooks only", 0, 0, true, {{RunPhase::Companies, 100, 37}}, 370, "37/100社 作成中"},
      {"PDFs made with each workbook",
       0,
       1,
       false,
       {{RunPhase::Companies, 100, 40}},
       20,
       "40/100社 作成中"},
      {"workbooks whose PDFs come later",
       0,
       1,
       true,
       {{RunPhase::Companies, 100, 40}},
       20,
       "0/100社 作成中"},
      {"PDFs after workbooks",
       0,
       2,
       true,
       {{RunPhase::Companies, 100, 100}, {RunPhase::Pdfs, 100, 37}},
       401,
       "37/100社 PDF作成中"},
      // Companies whose workbook failed have no PDF to wait for.
      {"PDFs of some companies",
       0,
       1,
       true,
       {{RunPhase::Companies, 100, 98}, {RunPhase::Pdfs, 98, 10}},
       146,
       "12/100社 PDF作成中"},
      // The arrangement puts its bar back to 0 at the end of its pass.
      {"a pass's reset",
       0,
       0,
       false,
       {{RunPhase::Companies, 100, 60}, {RunPhase::Companies, 100, 0}},
       600,
       "60/100社 作成中"},
      {"copies of one workbook",
       1,
       1,
       true,
       {{RunPhase::SheetCopies, 198, 99}},
       8,
       "0/100社 シート準備中"},
      {"sheets of one workbook count two per company",
       2,
       0,
       false,
       {{RunPhase::SheetCopies, 198, 198}, {RunPhase::Companies, 200, 100}},
       675,
       "50/100社 作成中"},
      {"one PDF for all, counted by its companies' pages",
       1,
       1,
       true,
       {{RunPhase::SheetCopies, 198, 198},
        {RunPhase::Companies, 200, 200},
        {RunPhase::Pdfs, 100, 37}},
       401,
       "37/100社 PDF作成中"},
  };
  for (const auto& c : cases) {
    Bar bar;
    StopRequest stop;
    // Time stands still here, so no estimate is added and the texts can be compared whole.
    double now = 0;
    RunProgress progress(bar, stop, 100, ChoiceFromIndex<Arrangement>(c.houhou),
                         ChoiceFromIndex<OutputKind>(c.fileType), [&] { return now; });
    Drive(progress, c.steps, c.pdfsLater);
    EXPECT_EQ(bar.steps.front(), "range 0 1000") << c.what;
    EXPECT_EQ(bar.position, c.bar) << c.what;
    EXPECT_EQ(bar.text, c.text) << c.what;
  }
}

// While PDFs are still to come, the count stays at 0 during the workbooks. If it rose to 100
// there, it would have to fall back when the PDFs begin.
TEST(RunProgress, OneCountFromTheFirstCompanyToTheLastPageThatNeverGoesBack) {
  // As the job drives the bar: the PDF phase begins before the backend gives its range.
  const std::vector<Step> perCompany = {
      {RunPhase::Companies, 100, 0},   {RunPhase::Companies, 100, 13},
      {RunPhase::Companies, 100, 100}, {RunPhase::Companies, 100, 0},
      {RunPhase::Pdfs, -1, 0},         {RunPhase::Pdfs, 100, 0},
      {RunPhase::Pdfs, 100, 60},       {RunPhase::Pdfs, 100, 100}};
  const std::vector<Step> allInOne = {
      {RunPhase::SheetCopies, 198, 0}, {RunPhase::SheetCopies, 198, 198},
      {RunPhase::Companies, 200, 0},   {RunPhase::Companies, 200, 200},
      {RunPhase::Pdfs, -1, 0},         {RunPhase::Pdfs, 100, 0},
      {RunPhase::Pdfs, 100, 30},       {RunPhase::Pdfs, 100, 100}};
  for (const auto& [houhou, steps] : {std::pair{0, perCompany}, {2, allInOne}}) {
    Bar bar;
    StopRequest stop;
    double now = 0;
    RunProgress progress(bar, stop, 100, ChoiceFromIndex<Arrangement>(houhou), OutputKind::Pdf,
                         [&] {
                           // Each reading moves the clock on by a second, so texts with a time
                           // left are among those checked.
                           now += 1;
                           return now;
                         });
    Drive(progress, steps, true);
    int last = 0;
    ASSERT_FALSE(bar.texts.empty());
    for (const std::string& text : bar.texts) {
      // Reads the number at the start of the text and stops at the slash.
      const int count = std::atoi(text.c_str());
      EXPECT_NE(text.find("/100社 "), std::string::npos) << houhou << ": " << text;
      EXPECT_GE(count, last) << houhou << ": " << text;
      last = count;
    }
    EXPECT_EQ(last, 100) << houhou;
    EXPECT_NE(bar.text.find("PDF作成中"), std::string::npos) << bar.text;
  }
}

// Five companies in 20 seconds are 4 seconds each, so the five left need about 20. One second
// after the start the same position gives no estimate, and after a stop request the notice takes
// the estimate's place.
TEST(RunProgress, TellsTheTimeLeftOnceItCanBeEstimatedAndWhenStopping) {
  Bar bar;
  StopRequest stop;
  double now = 100;
  RunProgress progress(bar, stop, 10, Arrangement::PerCompany, OutputKind::Workbook,
                       [&] { return now; });
  progress.BeginPhase(RunPhase::Companies);
  progress.SetRange(0, 10);
  now = 101;
  progress.SetPosition(5);
  EXPECT_EQ(bar.text, "5/10社 作成中");  // one second says little
  now = 120;
  progress.SetPosition(5);
  EXPECT_EQ(bar.text, "5/10社 作成中　残り約20秒");
  stop.Request();
  EXPECT_TRUE(progress.StopRequested());
  progress.SetPosition(6);
  EXPECT_EQ(bar.text, "6/10社 作成中　中止しています");
  progress.Clear();
  EXPECT_EQ(bar.position, 0);
  EXPECT_EQ(bar.text, "");
}

// The wait for the first PDF is left out of the rate, because it can hold work that will not
// repeat for the others.
TEST(RunProgress, TimesPdfsFromTheFirstOneFinished) {
  Bar bar;
  StopRequest stop;
  double now = 100;
  RunProgress progress(bar, stop, 10, Arrangement::PerCompany, OutputKind::Pdf,
                       [&] { return now; });
  progress.BeginPhase(RunPhase::Pdfs);
  progress.SetRange(0, 10);
  now = 120;  // LibreOffice's start, or documents already rendered during the loop
  progress.SetPosition(1);
  EXPECT_EQ(bar.text, "1/10社 PDF作成中");
  now = 124;  // two more in 4 s: 2 s each for the 7 left (the phase's start would say 56 s)
  progress.SetPosition(3);
  // Seven at 2 seconds each make 14, which is rounded up to the next step of five.
  EXPECT_EQ(bar.text, "3/10社 PDF作成中　残り約15秒");
}

// Times are rounded up: to five seconds at first, so 83 becomes 1 minute 25, and to whole minutes
// for the longer ones, so 121 becomes 3 minutes. 5000 seconds are a little over 83 minutes and
// show as 1 hour 24.
TEST(TimeLeftText, RoundsToStepsThatDoNotFlicker) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.2, "残り約5秒"},       {12, "残り約15秒"}, {60, "残り約1分"},
               {83, "残り約1分25秒"},    {121, "残り約3分"}, {3600, "残り約1時間"},
               {5000, "残り約1時間24分"}};
  for (const auto& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace rimbalo::test
