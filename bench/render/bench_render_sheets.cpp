// Prints the time to lay out a workbook's worksheets and draw them into one PDF, per
// workbook (a company's two sheets for the stock template), on one core.
//
// usage: bench_render_sheets WORKBOOK.xlsx [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "render/PageRenderer.h"
#include "xlsx/Workbook.h"

using namespace rimbalo;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_render_sheets WORKBOOK.xlsx [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  auto fonts = render::SystemFontCatalogue();
  xlsx::Workbook book = xlsx::Workbook::Open(argv[1]);
  book.Calculate();
  const auto pdf = std::filesystem::temp_directory_path() / "bench_render_sheets.pdf";
  using Clock = std::chrono::steady_clock;
  double layoutMs = 0, totalMs = 0;
  size_t items = 0;
  {
    render::PdfDocument document(pdf, fonts);
    for (int round = -5; round < rounds; ++round) {  // the first rounds warm the font caches
      const auto start = Clock::now();
      std::vector<render::Page> pages;
      for (int s = 0; s < book.SheetCount(); ++s)
        if (book.IsWorksheet(s))
          for (auto& page : render::LayoutSheet(book, s, *fonts)) pages.push_back(std::move(page));
      const auto laid = Clock::now();
      for (const auto& page : pages) document.AddPage(page);
      const auto drawn = Clock::now();
      if (round < 0) continue;
      layoutMs += std::chrono::duration<double, std::milli>(laid - start).count();
      totalMs += std::chrono::duration<double, std::milli>(drawn - start).count();
      for (const auto& page : pages) items += page.items.size();
    }
    document.Finish();
  }
  std::printf(
      "per workbook: layout %.3f ms, layout and PDF %.3f ms (%zu items), PDF of %d workbooks %.1f "
      "KB\n",
      layoutMs / rounds, totalMs / rounds, items / rounds, rounds,
      std::filesystem::file_size(pdf) / 1024.0);
  std::filesystem::remove(pdf);
  return 0;
}
