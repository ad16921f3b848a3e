// One workbook per company: refill the template's two sheets and save, company after company.
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "tests/xlsx/TestPackage.h"

int main(int argc, char** argv) {
  using namespace rimbalo::xlsx;
  int companies = argc > 1 ? std::atoi(argv[1]) : 300;
  auto folder = test::TempFolder("bench-per-company");
  std::string which;
  auto file = bench::TemplateOrFixture(folder, which);

  auto start = std::chrono::steady_clock::now();
  Workbook book = Workbook::Open(file);
  double openMs = bench::MsSince(start);
  double fillMs = 0, saveMs = 0, worst = 0;
  for (int c = 0; c < companies; ++c) {
    auto t0 = std::chrono::steady_clock::now();
    std::string label = std::to_string(1000 + c) + "_会社" + std::to_string(c);
    bench::FillSheet(book, 0, label, 100.0 * c, true);
    book.SetTabColor(0, 0x0000FF);
    bench::FillSheet(book, 1, label, 10.0 * c, true);
    book.SetTabColor(1, 0xFF0000);
    double filled = bench::MsSince(t0);
    book.SaveAs(folder / (label + ".xlsx"));
    double total = bench::MsSince(t0);
    fillMs += filled;
    saveMs += total - filled;
    if (c > 0 && total > worst) worst = total;
  }
  std::printf("template: %s\n", which.c_str());
  std::printf("open: %.2f ms\n", openMs);
  std::printf("companies: %d (2 sheets x 50 cells each, then save)\n", companies);
  std::printf(
      "per company: %.3f ms (fill %.3f ms, save %.3f ms), slowest after the first %.3f ms\n",
      (fillMs + saveMs) / companies, fillMs / companies, saveMs / companies, worst);
  std::printf("output size: %ju bytes per workbook\n",
              static_cast<uintmax_t>(std::filesystem::file_size(folder / "1000_会社0.xlsx")));
  std::printf("peak memory: %.1f MiB\n", bench::PeakMemoryMiB());
  return 0;
}
