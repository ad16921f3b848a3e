// A big workbook rendered in parts and joined into one document.
#include <gtest/gtest.h>

#include <cstdio>

#include "generate/AutomationError.h"
#include "generate/native/PdfExportQueue.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/Processes.h"
#include "xlsx/Workbook.h"

namespace rimbalo {
namespace {

using test::CommandOutput;
using test::PrivateTmpDir;
using test::ReadText;
using test::RecordingProgress;
using test::TempFolder;
using test::WriteScript;

// `companies` companies from the template in tab order (売, 経 per company), each sheet
// labelled with its place so a page tells which sheet it came from.
xlsx::Workbook Companies(int companies) {
  auto book = xlsx::Workbook::Open(std::filesystem::path(RIMBALO_BINARY_DIR) / "Org.xlsx");
  for (int c = 1; c < companies; ++c) {
    // The sheet count is read again for the second copy because the first has already added a tab.
    // Eight companies give 2 + 7 * 2 = 16 sheets.
    book.CopySheet(0, book.SheetCount() - 1);
    book.CopySheet(1, book.SheetCount() - 1);
  }
  for (int s = 0; s < book.SheetCount(); ++s) {
    // Starting at 100 keeps the labels equally long, so searching for one cannot match the start
    // of another, as ZZ1 would match ZZ10.
    const std::string label = "ZZ" + std::to_string(100 + s);
    book.RenameSheet(s, label + (s % 2 ? "経" : "売"));
    book.SetCellText(s, "B1", label);
  }
  return book;
}

// LibreOffice's options: the program's own renderer would draw these pages itself.
PdfRendererOptions OfficeOnly() {
  PdfRendererOptions options;
  options.nativePages = false;
  return options;
}

TEST(PdfPartsWithLibreOffice, RendersPartsAndJoinsThemInTabOrder) {
  auto renderer = std::make_shared<PdfRenderer>(OfficeOnly());
  if (!renderer->Available() || !renderer->Joiner()) GTEST_SKIP() << "LibreOffice or pdfunite";
  PrivateTmpDir tmp;
  TempFolder out;
  const auto target = out / "all.pdf";
  xlsx::Workbook book = Companies(8);
  PdfExportQueue queue(renderer, 6);  // 16 sheets: parts of 6, 6 and 4
  queue.Stage(book, target);
  RecordingProgress progress;
  EXPECT_TRUE(queue.Finish(progress).empty());
  // Counted in companies, however the document is cut.
  EXPECT_EQ(progress.upper, 8);
  ASSERT_FALSE(progress.positions.empty());
  EXPECT_EQ(progress.positions.back(), 8);
  EXPECT_FALSE(tmp.StagingLeft());

  const std::string info = CommandOutput("pdfinfo '" + target.string() + "'");
  EXPECT_NE(info.find("Pages:           16\n"), std::string::npos) << info;
  for (int page = 1; page <= 16; ++page) {
    const std::string text = CommandOutput("pdftotext -f " + std::to_string(page) + " -l " +
                                           std::to_string(page) + " '" + target.string() + "' -");
    EXPECT_NE(text.find("ZZ" + std::to_string(99 + page)), std::string::npos)
        << "page " << page << ":\n"
        << text;
  }
}

TEST(NativePdf, ADocumentOfManyPagesMovesTheBarAndAStopLeavesItUnmade) {
  PrivateTmpDir tmp;
  TempFolder out;
  xlsx::Workbook book = Companies(8);
  // Drawn on the run's thread, sheet by sheet, the bar counting its companies.
  PdfExportQueue drawn(std::make_shared<PdfRenderer>());
  RecordingProgress pages;
  drawn.ReportPagesTo(pages);
  drawn.Stage(book, out / "all.pdf");
  EXPECT_EQ(pages.upper, 8);
  ASSERT_FALSE(pages.positions.empty());
  EXPECT_EQ(pages.positions.back(), 8);
  RecordingProgress progress;
  EXPECT_TRUE(drawn.Finish(progress).empty());
  EXPECT_NE(
      CommandOutput("pdfinfo '" + (out / "all.pdf").string() + "'").find("Pages:           16"),
      std::string::npos);
  // A stop between two sheets: no document, told as not made for the stop.
  PdfExportQueue stopped(std::make_shared<PdfRenderer>());
  int asked = 0;
  stopped.WatchForStop([&] { return ++asked > 3; });
  try {
    stopped.Stage(book, out / "stopped.pdf");
    ADD_FAILURE() << "made in spite of the stop";
  } catch (const AutomationError& e) {
    EXPECT_EQ(std::string(e.what()), *LookupString(msg::kNotMadeAsStopped));
  }
  EXPECT_TRUE(stopped.Finish(progress).empty());
  EXPECT_FALSE(std::filesystem::exists(out / "stopped.pdf"));
  EXPECT_FALSE(tmp.StagingLeft());
}

TEST(PdfPartsWithLibreOffice, AFailedPartFailsTheDocumentOnceAndLeavesNothing) {
  auto renderer = std::make_shared<PdfRenderer>();
  if (!renderer->Joiner()) GTEST_SKIP() << "pdfunite";
  PrivateTmpDir tmp;
  TempFolder tools;
  TempFolder out;
  // Stands in for LibreOffice: renders every part except the second and third.
  auto fake = WriteScript(tools / "soffice", R"sh(
[ "$1" = "--version" ] && { echo "LibreOffice 7.4.7.2 40(Build:2)"; exit 0; }
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
for a in "$@"; do
  case "$a" in *-00002.xlsx|*-00003.xlsx) ;;
  *.xlsx) printf '%%PDF-1.4\n%%%%EOF\n' > "$out/$(basename "$a" .xlsx).pdf";; esac
done
)sh");
  PdfExportQueue queue(
      std::make_shared<PdfRenderer>(PdfRendererOptions{.executable = fake, .nativePages = false}),
      4);
  xlsx::Workbook book = Companies(5);
  queue.Stage(book, out / "all.pdf");
  queue.Stage(book, out / "other.pdf");
  RecordingProgress progress;
  auto failures = queue.Finish(progress);
  ASSERT_EQ(failures.size(), 2u) << "one failure per document, not per part";
  EXPECT_EQ(failures[0].file, out / "all.pdf");
  EXPECT_NE(failures[0].description.find("失敗"), std::string::npos) << failures[0].description;
  EXPECT_EQ(failures[1].file, out / "other.pdf");
  EXPECT_TRUE(std::filesystem::is_empty(out.Path())) << "no partial document at the target";
  EXPECT_FALSE(tmp.StagingLeft());
}

}  // namespace
}  // namespace rimbalo
