/*
 * Gives the workbook benchmarks their input, their cell writes and their measurements. A benchmark
 * first gets a workbook path, opens it, and then refills its sheets through FillSheet while
 * MsSince times the steps. The fill overwrites fixed cells, so one open workbook can serve company
 * after company.
 */
#include "BenchSupport.h"

#include <sys/resource.h>

#include "tests/xlsx/TestPackage.h"

namespace rimbalo::xlsx::bench {

std::filesystem::path TemplateOrFixture(const std::filesystem::path& folder, std::string& which) {
  std::filesystem::path tmpl = test::TemplateFile();
  if (!tmpl.empty()) {
    which = tmpl.string();
    return tmpl;
  }
  auto fixture = folder / "fixture.xlsx";
  test::WriteFixture(fixture);
  which = "test fixture (Org.xlsx not built)";
  return fixture;
}

void FillSheet(Workbook& book, int sheet, const std::string& label, double base, bool header) {
  static const char* columns[] = {"C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"};
  book.SetCellText(sheet, "B1", label);
  book.SetCellAlignment(sheet, "B1", HorizontalAlignment::Left);
  if (header) {
    book.SetCellText(sheet, "N31", "2022年11月現在");
    for (int m = 0; m < 12; ++m)
      book.SetCellNumber(sheet, std::string(columns[m]) + "32", (m + 3) % 12 + 1);
  }
  // The factor on `base` keeps the rows apart: with base 100, the third month (m = 2) gets 102,
  // 202 and 302.
  for (int m = 0; m < 12; ++m) {
    book.SetCellNumber(sheet, std::string(columns[m]) + "33", base + m);
    book.SetCellNumber(sheet, std::string(columns[m]) + "34", base * 2 + m);
    book.SetCellNumber(sheet, std::string(columns[m]) + "42", base * 3 + m);
  }
}

double PeakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in KiB, hence the division by 1024. The peak never falls during the
  // process.
  return usage.ru_maxrss / 1024.0;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace rimbalo::xlsx::bench
