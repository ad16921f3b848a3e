#include <cstdio>
#include <exception>
#include <filesystem>

#include "base/Utf8Path.h"
#include "render/PageRenderer.h"
#include "xlsx/Workbook.h"

// Draws the stock template, filled with one fixed company, into a PDF: the same program on
// Linux and on Windows, so the text both systems draw can be held against one fixture.
//   render_stock_page TEMPLATE.xlsx OUT.pdf

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_stock_page TEMPLATE.xlsx OUT.pdf\n");
    return 2;
  }
  using namespace rimbalo;
  try {
    auto book = xlsx::Workbook::Open(PathFromUtf8(argv[1]));
    const char* months = "CDEFGHIJKLMN";
    for (int sheet = 0; sheet < book.SheetCount(); ++sheet) {
      book.SetCellText(sheet, "B1", "0101_株式会社ミヤコ青果流通");
      for (int m = 0; m < 12; ++m) {
        const std::string column(1, months[m]);
        book.SetCellNumber(sheet, column + "32", (m + 3) % 12 + 1);
        // Figures of several widths, a negative one among them; the year is not finished.
        if (m < 9) book.SetCellNumber(sheet, column + "33", 41230 + 1317 * m * (sheet + 1));
        book.SetCellNumber(sheet, column + "34", m == 5 ? -2875 : 38804 + 971 * m);
        book.SetCellNumber(sheet, column + "42", 120400 - 5210 * m);
      }
    }
    book.Calculate();
    auto fonts = render::SystemFontCatalogue();
    render::PdfDocument document(PathFromUtf8(argv[2]), fonts);
    for (int sheet = 0; sheet < book.SheetCount(); ++sheet)
      for (const render::Page& page : render::LayoutSheet(book, sheet, *fonts))
        document.AddPage(page);
    document.Finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_stock_page: %s\n", e.what());
    return 1;
  }
  return 0;
}
