// All companies in one workbook: copy the two template sheets until there is a pair per
// company, name, fill and colour every sheet, save once.
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "tests/xlsx/TestPackage.h"

int main(int argc, char** argv) {
  using namespace rimbalo::xlsx;
  int companies = argc > 1 ? std::atoi(argv[1]) : 1000;
  auto folder = test::TempFolder("bench-all-in-one");
  std::string which;
  auto file = bench::TemplateOrFixture(folder, which);

  auto start = std::chrono::steady_clock::now();
  Workbook book = Workbook::Open(file);
  bench::FillSheet(book, 0, "", 0, true);  // the header goes in before the copies
  bench::FillSheet(book, 1, "", 0, true);
  double openMs = bench::MsSince(start);

  auto t = std::chrono::steady_clock::now();
  for (int j = 0; j < companies - 1; ++j) {  // by company: P after P, then S after P
    book.CopySheet(1, 1);
    book.CopySheet(0, 1);
  }
  double copyMs = bench::MsSince(t);

  t = std::chrono::steady_clock::now();
  for (int c = 0; c < companies; ++c) {
    std::string base = std::to_string(1000 + c) + "_会社" + std::to_string(c);
    book.RenameSheet(2 * c, base + "(売)");
    bench::FillSheet(book, 2 * c, base, 100.0 * c, false);
    book.SetTabColor(2 * c, 0x0000FF);
    book.RenameSheet(2 * c + 1, base + "(経)");
    bench::FillSheet(book, 2 * c + 1, base, 10.0 * c, false);
    book.SetTabColor(2 * c + 1, 0xFF0000);
  }
  double fillMs = bench::MsSince(t);

  t = std::chrono::steady_clock::now();
  auto out = folder / "all.xlsx";
  book.SaveAs(out);
  double saveMs = bench::MsSince(t);

  std::printf("template: %s\n", which.c_str());
  std::printf("companies: %d, sheets: %d\n", companies, book.SheetCount());
  std::printf("open + header: %.1f ms\n", openMs);
  std::printf("copy %d sheets: %.1f ms\n", 2 * (companies - 1), copyMs);
  std::printf("rename, fill (50 cells) and colour %d sheets: %.1f ms\n", 2 * companies, fillMs);
  std::printf("save: %.1f ms (%ju bytes)\n", saveMs,
              static_cast<uintmax_t>(std::filesystem::file_size(out)));
  std::printf("total: %.1f ms\n", bench::MsSince(start));
  std::printf("peak memory: %.1f MiB\n", bench::PeakMemoryMiB());
  return 0;
}
