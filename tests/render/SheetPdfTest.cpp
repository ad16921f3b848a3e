/*
 * Takes a template workbook through cell entry, calculation, layout and PDF output, then has
 * command-line PDF tools report the page size, text and fonts of the result. A hand-made page is
 * drawn to pixels and saved as PNG without any template. The print parts a workbook hands out are
 * compared for its first sheet and a copy of it. Tests that open the template skip when it is not
 * built.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "render/PageRenderer.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"
#include "xlsx/Workbook.h"

namespace rimbalo::render {
namespace {

TEST(SheetPdf, StockTemplatePageIsA4LandscapeWithItsWordsSelectable) {
  const auto templ = std::filesystem::path(RIMBALO_RUNTIME_DIR) / "Org.xlsx";
  if (!std::filesystem::exists(templ)) GTEST_SKIP() << "the template is not built";
  if (rimbalo::test::CommandOutput("command -v pdftotext").empty())
    GTEST_SKIP() << "pdftotext is not installed";
  rimbalo::test::TempFolder folder;
  auto book = xlsx::Workbook::Open(templ);
  book.SetCellText(0, "B1", "0101_株式会社ミヤコ青果流通");
  book.Calculate();
  const auto pdf = folder / "page.pdf";
  auto fonts = SystemFontCatalogue();
  {
    // The inner scope destroys the document after Finish, before the command-line tools open the
    // file.
    PdfDocument document(pdf, fonts);
    auto pages = LayoutSheet(book, 0, *fonts);
    ASSERT_EQ(pages.size(), 1u);
    document.AddPage(pages[0]);
    document.Finish();
  }
  const std::string info = rimbalo::test::CommandOutput("pdfinfo '" + pdf.string() + "'");
  // A4 is 297 x 210 mm; at 72 points to 25.4 mm that gives 841.89 x 595.28, width first for
  // landscape.
  EXPECT_NE(info.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info;
  std::string text = rimbalo::test::CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
  // The labels in reading order, whatever the figures are.
  size_t at = 0;
  for (const char* word : {"0101_株式会社ミヤコ青果流通", "売上高 3期比較", "（単位：千円）", "月",
                           "合計", "当期", "前期", "前年差", "前年比", "当期累計", "前期累計",
                           "累計前年差", "累計前年比", "前々期", "前々期累計"}) {
    size_t found = text.find(word, at);
    EXPECT_NE(found, std::string::npos) << word << " in\n" << text;
    // Moving on only after a hit enforces the order, while a missing word leaves the position
    // alone so later words are still checked.
    if (found != std::string::npos) at = found + 1;
  }
  const std::string fontsUsed = rimbalo::test::CommandOutput("pdffonts '" + pdf.string() + "'");
  EXPECT_NE(fontsUsed.find("IPAPGothic"), std::string::npos) << fontsUsed;
}

TEST(SheetPdf, PageImageIsWhiteWhereNothingIsDrawn) {
  Page page{100, 50, {FillRect{{10, 10, 20, 20}, 0x0000FF}}};
  // 144 dots per inch is two pixels per 72nd of an inch, so 100 x 50 points become 200 x 100
  // pixels.
  auto image = DrawPageImage(page, 144, *SystemFontCatalogue());
  ASSERT_EQ(image.width, 200);
  ASSERT_EQ(image.height, 100);
  EXPECT_EQ(image.pixels[0], 0xFFFFFFFFu);
  // Row 40, column 40 is the point (20, 20), which the rectangle covers; the fill colour comes
  // back with an opaque top byte.
  EXPECT_EQ(image.pixels[40 * 200 + 40], 0xFF0000FFu);
  rimbalo::test::TempFolder folder;
  WritePng(image, folder / "page.png");
  EXPECT_GT(std::filesystem::file_size(folder / "page.png"), 0u);
  EXPECT_THROW(WritePng(image, folder / "missing" / "page.png"), std::runtime_error);
}

}  // namespace
}  // namespace rimbalo::render

namespace rimbalo::render {
namespace {

TEST(SheetPdf, TemplateHandsOutItsPrintParts) {
  const auto templ = std::filesystem::path(RIMBALO_RUNTIME_DIR) / "Org.xlsx";
  if (!std::filesystem::exists(templ)) GTEST_SKIP() << "the template is not built";
  auto book = xlsx::Workbook::Open(templ);
  const int copy = book.CopySheet(0, 1);
  for (int sheet : {0, copy}) {
    const xlsx::PrintDocuments docs = book.Documents(sheet);
    // The area must name the sheet it belongs to, so the copy may not keep the first sheet's name
    // in it.
    EXPECT_EQ(docs.printArea, "'" + book.SheetName(sheet) + "'!$B$1:$O$43");
    EXPECT_EQ(docs.charts.size(), 2u);
    for (const auto& [id, chart] : docs.charts) EXPECT_STREQ(chart.name(), "c:chartSpace") << id;
    EXPECT_STREQ(docs.drawing.name(), "xdr:wsDr");
    EXPECT_TRUE(docs.styles && docs.theme);
    EXPECT_TRUE(docs.otherParts.empty());
    EXPECT_FALSE(docs.date1904);
  }
  EXPECT_EQ(book.FindSheet(book.SheetName(copy)), copy);
  EXPECT_EQ(book.FindSheet("no such sheet"), -1);
}

}  // namespace
}  // namespace rimbalo::render
