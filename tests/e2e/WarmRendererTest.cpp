// The warm renderer against the cold path: the same companies rendered both ways must
// give the same pages, and where it cannot stand for the saved workbook it steps aside.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "generate/SpreadsheetJob.h"
#include "generate/native/NativeBackend.h"
#include "generate/pdf/FinishedPdf.h"
#include "generate/pdf/WarmRenderer.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"

namespace rimbalo {
namespace {

using namespace test;

const char* const kFallbackNote = "PDF made from the saved workbook";

const std::vector<Company> kCompanies = {
    {"0012", "東西商事", true, 1},
    {"0020", "南北物産", false, 2},
    {"0031", "山川工業", true, 3},
};

// A document as the test compares it: its page count, its text laid out as on the page
// (alignment shows) and its pages' pixels (the charts show).
struct Pages {
  std::string count;
  std::string text;
  std::string pixels;
  bool operator==(const Pages&) const = default;
};

// The page count, text and pixels of `pdf`.
Pages PagesOf(const std::filesystem::path& pdf) {
  std::string info = CommandOutput("pdfinfo '" + pdf.string() + "'");
  const auto at = info.find("Pages:");
  std::string pages = at == std::string::npos ? "" : info.substr(at, info.find('\n', at) - at);
  return {pages, CommandOutput("pdftotext -layout '" + pdf.string() + "' -"),
          CommandOutput("pdftoppm -r 50 -gray '" + pdf.string() + "'")};
}

// Collects the documents made from their saved workbooks, one kFallbackNote line each.
void NoteFallbacks(PdfRendererOptions& pdf, std::string& log) {
  log.clear();
  pdf.madeFromSavedWorkbook = [&log](const std::filesystem::path& document,
                                     const std::string& reason) {
    log += document.string() + ": " + kFallbackNote + " (" + reason + ")\n";
  };
}

// A run's PDF documents by name with their pages and text; `log` gets a line for each
// document made from its saved workbook. The warm offices are `offices`: by default one
// renders every document, so what an earlier one left would show.
std::map<std::string, Pages> RenderPdfs(const GenerationSettings& options, bool warm,
                                        const std::filesystem::path& work,
                                        const std::filesystem::path& exe, std::string& log,
                                        const std::vector<Company>& companies = kCompanies,
                                        int offices = 1) {
  std::filesystem::create_directories(work / "desktop");
  PdfRendererOptions pdf;
  pdf.nativePages = false;  // LibreOffice's two ways are what these compare
  pdf.warm = warm;
  if (warm) pdf.maxProcesses = offices;
  NoteFallbacks(pdf, log);
  NativeBackend backend(pdf);
  RunOutcome run = Generate(companies, options, backend, work, work / "desktop", exe);
  EXPECT_TRUE(run.completed) << (run.messages.Errors().empty() ? "" : run.messages.Errors()[0]);
  std::map<std::string, Pages> pdfs;
  for (const auto& file : run.Files())
    if (file.ends_with(".pdf")) pdfs[file] = PagesOf(run.folder / file);
  return pdfs;
}

GenerationSettings Options(int houhou, int namePos) {
  GenerationSettings o;
  o.Houhou = static_cast<Arrangement>(houhou);
  o.NamePos = static_cast<NamePosition>(namePos);
  o.FileType = OutputKind::Pdf;
  o.FirstMon = 10;
  o.NowText = "2023年3月現在";
  return o;
}

TEST(WarmRenderer, ExportsRunsOfTemplateSheetsInTabOrder) {
  const auto sheets = [](std::vector<int> order) {
    std::vector<FilledSheet> s;
    for (int t : order) s.push_back({t, {}, false});
    return s;
  };
  using Parts = std::vector<std::vector<int>>;
  EXPECT_EQ(WarmParts(sheets({0, 1})), (Parts{{0, 1}}));
  EXPECT_EQ(WarmParts(sheets({0, 1, 0, 1, 0, 1, 2})), (Parts{{0, 1}, {2, 3}, {4, 5, 6}}));
  EXPECT_EQ(WarmParts(sheets({0, 0, 1, 1})), (Parts{{0}, {1, 2}, {3}}));
}

TEST(WarmRenderer, StepsAsideWherePagesWouldDiffer) {
  const WarmDocument perCompany{{{0, {}, false}, {1, {}, false}}, 2};
  const WarmDocument byCompany{{{0, {}, true}, {1, {}, true}, {0, {}, true}, {1, {}, true}}, 2};
  const WarmDocument byKind{{{0, {}, true}, {0, {}, true}, {1, {}, true}, {1, {}, true}}, 2};
  const TemplateFacts plain{2, false, false};
  const TemplateFacts numbered{2, true, false};
  const TemplateFacts named{2, false, true};
  EXPECT_EQ(WarmRefusal(perCompany, plain, false), "");
  EXPECT_EQ(WarmRefusal(byCompany, plain, true), "");
  EXPECT_NE(WarmRefusal(byKind, plain, true), "") << "a sheet to leave out has no print area";
  EXPECT_EQ(WarmRefusal(byKind, TemplateFacts{2, false, false, true}, true), "");
  // One export of the whole template numbers its pages as the saved workbook does.
  EXPECT_EQ(WarmRefusal(perCompany, numbered, false), "");
  EXPECT_NE(WarmRefusal(byCompany, numbered, true), "");
  EXPECT_NE(WarmRefusal(perCompany, named, true), "");
  EXPECT_NE(WarmRefusal(byCompany, plain, false), "") << "parts cannot be joined";
  EXPECT_NE(WarmRefusal(perCompany, TemplateFacts{3, false, false}, true), "");
  // A company's pages of one document for all number from 1 when rendered alone.
  WarmDocument part = perCompany;
  part.part = true;
  EXPECT_EQ(WarmRefusal(part, plain, true), "");
  EXPECT_NE(WarmRefusal(part, numbered, true), "");
}

TEST(WarmRendererWithLibreOffice, GivesTheSamePagesAsTheSavedWorkbook) {
  if (!PdfRenderer().Available() || !WarmRenderer::Supported())
    GTEST_SKIP() << "LibreOffice or the warm renderer";
  TempFolder dir;
  for (int houhou : {0, 1, 2}) {
    for (int namePos : {0, 1, 2}) {
      SCOPED_TRACE("arrangement " + std::to_string(houhou) + ", name position " +
                   std::to_string(namePos));
      const auto work = dir / (std::to_string(houhou) + std::to_string(namePos));
      std::string coldLog, warmLog;
      const auto cold =
          RenderPdfs(Options(houhou, namePos), false, work / "cold", BinaryDir(), coldLog);
      const auto warm =
          RenderPdfs(Options(houhou, namePos), true, work / "warm", BinaryDir(), warmLog);
      // By kind too: exports of one sheet leave the other out by its print area.
      EXPECT_EQ(warmLog.find(kFallbackNote), std::string::npos) << warmLog;
      ASSERT_EQ(cold.size(), houhou == 0 ? 2u : 1u);
      ASSERT_EQ(warm.size(), cold.size());
      for (const auto& [name, pages] : cold) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(warm.count(name));
        EXPECT_EQ(warm.at(name).count, pages.count);
        EXPECT_EQ(warm.at(name).text, pages.text);
        EXPECT_TRUE(warm.at(name).pixels == pages.pixels) << "the pages look different";
        EXPECT_FALSE(pages.pixels.empty());
        const std::string company = houhou == 0 ? name.substr(0, name.size() - 4) : "0031_山川工業";
        EXPECT_NE(pages.text.find(company), std::string::npos);
      }
    }
  }
}

TEST(WarmRendererWithLibreOffice, OneDocumentForAllFromSeveralOfficesKeepsItsPageOrder) {
  if (!PdfRenderer().Available() || !WarmRenderer::Supported())
    GTEST_SKIP() << "LibreOffice or the warm renderer";
  TempFolder dir;
  std::vector<Company> companies;
  for (int i = 0; i < 5; ++i)
    companies.push_back({"00" + std::to_string(40 + i), "物産" + std::to_string(i), true, i + 7});
  for (int houhou : {1, 2}) {
    SCOPED_TRACE("arrangement " + std::to_string(houhou));
    const auto work = dir / std::to_string(houhou);
    std::string coldLog, warmLog;
    const auto cold =
        RenderPdfs(Options(houhou, 0), false, work / "cold", BinaryDir(), coldLog, companies);
    // Three offices finish the companies' parts out of page order.
    const auto warm =
        RenderPdfs(Options(houhou, 0), true, work / "warm", BinaryDir(), warmLog, companies, 3);
    EXPECT_EQ(warmLog.find(kFallbackNote), std::string::npos) << warmLog;
    ASSERT_EQ(cold.size(), 1u);
    ASSERT_EQ(warm.size(), 1u);
    const Pages& c = cold.begin()->second;
    const Pages& w = warm.begin()->second;
    EXPECT_EQ(w.count, c.count);
    EXPECT_NE(c.count.find("10"), std::string::npos) << c.count;
    EXPECT_EQ(w.text, c.text);
    EXPECT_TRUE(w.pixels == c.pixels) << "the pages look different";
  }
}

TEST(WarmRendererWithLibreOffice, NumberedPagesAcrossCompaniesTakeTheSavedWorkbook) {
  if (!PdfRenderer().Available() || !WarmRenderer::Supported())
    GTEST_SKIP() << "LibreOffice or the warm renderer";
  TempFolder dir;
  const auto exe = dir / "exe";
  std::filesystem::create_directories(exe);
  // A user's template whose footer prints "page N of M".
  lxw_workbook* book = workbook_new((exe / "Org.xlsx").c_str());
  for (const char* name : {"売上高", "経常利益"}) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    worksheet_set_footer(sheet, "&CPage &P of &N");
    worksheet_write_string(sheet, 0, 0, name, nullptr);
  }
  workbook_close(book);

  std::string coldLog, warmLog;
  const auto cold = RenderPdfs(Options(1, 0), false, dir / "cold", exe, coldLog);
  const auto warm = RenderPdfs(Options(1, 0), true, dir / "warm", exe, warmLog);
  EXPECT_NE(warmLog.find(kFallbackNote), std::string::npos) << warmLog;
  ASSERT_EQ(cold.size(), 1u);
  EXPECT_EQ(warm, cold);
  EXPECT_NE(cold.begin()->second.text.find("Page 2 of "), std::string::npos);

  // Each company's own workbook numbers its pages alone: the warm path keeps it.
  const auto coldOwn = RenderPdfs(Options(0, 0), false, dir / "cold0", exe, coldLog);
  const auto warmOwn = RenderPdfs(Options(0, 0), true, dir / "warm0", exe, warmLog);
  EXPECT_EQ(warmLog.find(kFallbackNote), std::string::npos) << warmLog;
  // Pages and text: this bare template's rows have no fixed heights, and some rows come
  // out a pixel apart from the saved workbook's import.
  ASSERT_EQ(warmOwn.size(), coldOwn.size());
  for (const auto& [name, pages] : coldOwn) {
    ASSERT_TRUE(warmOwn.count(name)) << name;
    EXPECT_EQ(warmOwn.at(name).count, pages.count) << name;
    EXPECT_EQ(warmOwn.at(name).text, pages.text) << name;
  }
}

// The number of running processes whose command line holds `text`.
int ProcessesWith(const std::string& text) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string line{std::istreambuf_iterator<char>(in), {}};
    count += line.find(text) != std::string::npos;
  }
  return count;
}

// A bar whose user presses 中止 as soon as the first PDF is done.
class StopAtFirstPdf : public RecordingProgress {
 public:
  void BeginPhase(RunPhase phase) override { pdfs = phase == RunPhase::Pdfs; }
  void SetPosition(int position) override {
    RecordingProgress::SetPosition(position);
    if (pdfs && position > 0) stop = true;
  }
  bool StopRequested() const override { return stop; }
  bool pdfs = false;
  bool stop = false;
};

TEST(WarmRendererWithLibreOffice, StopEndsTheOfficesKeepsFinishedPdfsAndLeavesNothingElse) {
  if (!PdfRenderer().Available() || !WarmRenderer::Supported())
    GTEST_SKIP() << "LibreOffice or the warm renderer";
  TempFolder dir;
  std::vector<Company> companies;
  for (int i = 0; i < 8; ++i)
    companies.push_back({"00" + std::to_string(10 + i), "商事" + std::to_string(i), true, i + 1});
  CompanyTable table;
  RecordingMessages messages;
  LoadCompanies(companies, dir.Path(), table, messages);
  GenerationSettings settings = Options(0, 0);
  settings.CheckedCount = table.CheckedCount();
  settings.TemplatePath = BinaryDir() / "Org.xlsx";
  settings.OutputFolder = dir / "out";
  std::filesystem::create_directories(settings.OutputFolder);
  // The staging folder lands here, so the test sees that it is gone.
  const auto temp = dir / "tmp";
  std::filesystem::create_directories(temp);
  const char* oldTemp = std::getenv("TMPDIR");
  const std::string keptTemp = oldTemp ? oldTemp : "";
  setenv("TMPDIR", temp.c_str(), 1);
  std::string log;
  PdfRendererOptions pdf;
  pdf.nativePages = false;
  NoteFallbacks(pdf, log);
  NativeBackend backend(pdf);
  StopAtFirstPdf progress;
  RunSpreadsheetJob(backend, table, settings, messages, progress);
  oldTemp ? setenv("TMPDIR", keptTemp.c_str(), 1) : unsetenv("TMPDIR");

  ASSERT_TRUE(progress.stop) << "no PDF was finished";
  EXPECT_EQ(log.find(kFallbackNote), std::string::npos) << log;
  size_t pdfs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(settings.OutputFolder)) {
    EXPECT_EQ(entry.path().extension(), ".pdf") << entry.path();
    EXPECT_TRUE(IsFinishedPdf(entry.path())) << entry.path();
    ++pdfs;
  }
  EXPECT_GE(pdfs, 1u);
  EXPECT_LT(pdfs, companies.size()) << "the stop made no difference";
  // The staging folder and what the offices kept in their temporary folders go with the run.
  for (const auto& entry : std::filesystem::directory_iterator(temp))
    ADD_FAILURE() << "left behind: " << entry.path();
  // Each office listens on a pipe named after this process: none may be left.
  EXPECT_EQ(ProcessesWith("pipe,name=rimbalo-" + std::to_string(getpid()) + "-"), 0);
}

}  // namespace
}  // namespace rimbalo
