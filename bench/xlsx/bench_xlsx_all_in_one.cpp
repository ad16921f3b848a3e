// All companies in one workbook: copy the two template sheets until there is a pair per
// company, name, fill and colour every sheet, save once.
// RIMBALO_BENCH_KEEP=FILE keeps the saved workbook as FILE and each range as FILE.rangeN.xlsx.
// Usage: bench_xlsx_all_in_one [companies] [--by-kind] [--keep-all] [--address-limit-mib N]
//                               [--range-sheets N]
//   --by-kind             every sales sheet, then every profit sheet (default: by company)
//   --keep-all            keep every copied part parsed in memory, for comparison
//   --address-limit-mib N run under an address-space limit of N MiB, as `ulimit -v` does
//   --range-sheets N      after the save, also save the workbook in ranges of N sheets, as
//                         a PDF of it is staged in parts
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "BenchSupport.h"
#include "tests/xlsx/TestPackage.h"

int main(int argc, char** argv) {
  using namespace rimbalo::xlsx;
  int companies = 1000;
  bool byKind = false, keepAll = false;
  long limitMiB = 0;
  int rangeSheets = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--by-kind") == 0) {
      byKind = true;
    } else if (std::strcmp(argv[i], "--keep-all") == 0) {
      keepAll = true;
    } else if (std::strcmp(argv[i], "--address-limit-mib") == 0 && i + 1 < argc) {
      limitMiB = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--range-sheets") == 0 && i + 1 < argc) {
      rangeSheets = std::atoi(argv[++i]);
    } else {
      companies = std::atoi(argv[i]);
    }
  }
  if (limitMiB > 0) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(limitMiB) << 20;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::perror("setrlimit");
  }
  auto folder = test::TempFolder("bench-all-in-one");
  std::string which;
  auto file = bench::TemplateOrFixture(folder, which);

  try {
    auto start = std::chrono::steady_clock::now();
    Workbook book = Workbook::Open(file);
    if (keepAll) book.SetResidentPartLimit(std::numeric_limits<size_t>::max());
    bench::FillSheet(book, 0, "", 0, true);  // the header goes in before the copies
    bench::FillSheet(book, 1, "", 0, true);
    double openMs = bench::MsSince(start);

    auto t = std::chrono::steady_clock::now();
    if (byKind) {  // profit after profit, then sales after sales
      for (int j = 0; j < companies - 1; ++j) book.CopySheet(1, 1);
      for (int j = 0; j < companies - 1; ++j) book.CopySheet(0, 0);
    } else {  // by company: P after P, then S after P
      for (int j = 0; j < companies - 1; ++j) {
        book.CopySheet(1, 1);
        book.CopySheet(0, 1);
      }
    }
    double copyMs = bench::MsSince(t);

    t = std::chrono::steady_clock::now();
    auto fill = [&](int sheet, int c, bool sales) {
      std::string base = std::to_string(1000 + c) + "_会社" + std::to_string(c);
      book.RenameSheet(sheet, base + (sales ? "(売)" : "(経)"));
      bench::FillSheet(book, sheet, base, (sales ? 100.0 : 10.0) * c, false);
      book.SetTabColor(sheet, sales ? 0x0000FF : 0xFF0000);
    };
    for (int c = 0; c < companies; ++c) {
      if (byKind) {
        fill(c, c, true);
      } else {
        fill(2 * c, c, true);
        fill(2 * c + 1, c, false);
      }
    }
    if (byKind) {
      for (int c = 0; c < companies; ++c) fill(companies + c, c, false);
    }
    double fillMs = bench::MsSince(t);

    // Every sheet once, then again with nothing changed (as before a second save).
    t = std::chrono::steady_clock::now();
    bool complete = book.Calculate().complete;
    double calcMs = bench::MsSince(t);
    t = std::chrono::steady_clock::now();
    book.Calculate();
    double recalcMs = bench::MsSince(t);

    t = std::chrono::steady_clock::now();
    auto out = folder / "all.xlsx";
    book.SaveAs(out);
    double saveMs = bench::MsSince(t);

    t = std::chrono::steady_clock::now();
    int ranges = 0;
    for (int first = 0; rangeSheets > 0 && first < book.SheetCount(); first += rangeSheets) {
      auto part = folder / ("range" + std::to_string(++ranges) + ".xlsx");
      book.SaveSnapshot(part, first, std::min(rangeSheets, book.SheetCount() - first));
      if (const char* keep = std::getenv("RIMBALO_BENCH_KEEP"))
        std::filesystem::copy_file(part, keep + ("." + part.filename().string()));
      std::filesystem::remove(part);
    }
    double rangesMs = bench::MsSince(t);

    std::printf("template: %s\n", which.c_str());
    std::printf("companies: %d, sheets: %d, %s%s\n", companies, book.SheetCount(),
                byKind ? "by kind" : "by company", keepAll ? ", every part kept parsed" : "");
    if (limitMiB > 0) std::printf("address-space limit: %ld MiB\n", limitMiB);
    std::printf("open + header: %.1f ms\n", openMs);
    std::printf("copy %d sheets: %.1f ms\n", 2 * (companies - 1), copyMs);
    std::printf("rename, fill (50 cells) and colour %d sheets: %.1f ms\n", 2 * companies, fillMs);
    std::printf("calculate: %.1f ms (%.3f ms per company)%s, again unchanged: %.1f ms\n", calcMs,
                calcMs / companies, complete ? "" : " INCOMPLETE", recalcMs);
    std::printf("save: %.1f ms (%ju bytes)\n", saveMs,
                static_cast<uintmax_t>(std::filesystem::file_size(out)));
    if (ranges > 0)
      std::printf("%d range saves of %d sheets: %.1f ms\n", ranges, rangeSheets, rangesMs);
    std::printf("total: %.1f ms\n", bench::MsSince(start));
    std::printf("peak memory: %.1f MiB\n", bench::PeakMemoryMiB());
    if (std::getenv("RIMBALO_BENCH_KEEP")) {
      std::filesystem::copy_file(out, std::getenv("RIMBALO_BENCH_KEEP"));
    }
  } catch (const std::bad_alloc&) {
    std::printf("FAILED: out of memory (peak %.1f MiB)\n", bench::PeakMemoryMiB());
    return 1;
  } catch (const Error& error) {
    std::printf("FAILED: %s\n", error.what());
    return 1;
  }
  return 0;
}
