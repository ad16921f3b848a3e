// The warm renderer against the cold path: the same companies rendered both ways must
// give the same pages, and where it cannot stand for the saved workbook it steps aside.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstdio>

#include "generate/native/NativeBackend.h"
#include "generate/pdf/WarmRenderer.h"
#include "tests/e2e/RunHarness.h"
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

// The output of a command, for pdfinfo and pdftotext.
std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// A document's page count and its text laid out as on the page (alignment shows).
std::pair<std::string, std::string> PagesAndText(const std::filesystem::path& pdf) {
  std::string info = Output("pdfinfo '" + pdf.string() + "'");
  const auto at = info.find("Pages:");
  std::string pages = at == std::string::npos ? "" : info.substr(at, info.find('\n', at) - at);
  return {pages, Output("pdftotext -layout '" + pdf.string() + "' -")};
}

// A run's PDF documents by name with their pages and text; `log` gets what the run
// wrote to stderr.
std::map<std::string, std::pair<std::string, std::string>> RenderPdfs(
    const GenerationSettings& options, bool warm, const std::filesystem::path& work,
    const std::filesystem::path& exe, std::string& log) {
  std::filesystem::create_directories(work / "desktop");
  PdfRendererOptions pdf;
  pdf.warm = warm;
  NativeBackend backend(pdf);
  testing::internal::CaptureStderr();
  RunOutcome run = Generate(kCompanies, options, backend, work, work / "desktop", exe);
  log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(run.completed) << (run.messages.Errors().empty() ? "" : run.messages.Errors()[0]);
  std::map<std::string, std::pair<std::string, std::string>> pdfs;
  for (const auto& file : run.Files())
    if (file.ends_with(".pdf")) pdfs[file] = PagesAndText(run.folder / file);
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
  EXPECT_NE(WarmRefusal(byKind, plain, true), "") << "exports of one sheet each";
  // One export of the whole template numbers its pages as the saved workbook does.
  EXPECT_EQ(WarmRefusal(perCompany, numbered, false), "");
  EXPECT_NE(WarmRefusal(byCompany, numbered, true), "");
  EXPECT_NE(WarmRefusal(perCompany, named, true), "");
  EXPECT_NE(WarmRefusal(byCompany, plain, false), "") << "parts cannot be joined";
  EXPECT_NE(WarmRefusal(perCompany, TemplateFacts{3, false, false}, true), "");
}

TEST(WarmRendererWithLibreOffice, GivesTheSamePagesAsTheSavedWorkbook) {
  if (!NativeBackend().CanExportPdf() || !WarmRenderer::Supported())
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
      // By kind, each export would be one sheet of the template: the cold path makes it.
      EXPECT_EQ(warmLog.find(kFallbackNote) == std::string::npos, houhou != 2) << warmLog;
      ASSERT_EQ(cold.size(), houhou == 0 ? 2u : 1u);
      ASSERT_EQ(warm.size(), cold.size());
      for (const auto& [name, pagesAndText] : cold) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(warm.count(name));
        EXPECT_EQ(warm.at(name).first, pagesAndText.first);
        EXPECT_EQ(warm.at(name).second, pagesAndText.second);
        const std::string company = houhou == 0 ? name.substr(0, name.size() - 4) : "0031_山川工業";
        EXPECT_NE(pagesAndText.second.find(company), std::string::npos);
      }
    }
  }
}

TEST(WarmRendererWithLibreOffice, NumberedPagesAcrossCompaniesTakeTheSavedWorkbook) {
  if (!NativeBackend().CanExportPdf() || !WarmRenderer::Supported())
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
  EXPECT_NE(cold.begin()->second.second.find("Page 2 of "), std::string::npos);

  // Each company's own workbook numbers its pages alone: the warm path keeps it.
  const auto coldOwn = RenderPdfs(Options(0, 0), false, dir / "cold0", exe, coldLog);
  const auto warmOwn = RenderPdfs(Options(0, 0), true, dir / "warm0", exe, warmLog);
  EXPECT_EQ(warmLog.find(kFallbackNote), std::string::npos) << warmLog;
  EXPECT_EQ(warmOwn, coldOwn);
}

}  // namespace
}  // namespace rimbalo
