// Per-company workbook + PDF side by side in one process run: the cold path (each
// snapshot imported by LibreOffice) and the warm path (the template held loaded), on the
// same companies; then the warm export alone in one process, the limit per core.
// Usage: bench_warm_pdf [COMPANIES...]   (20 and 100 unless told; 0: the single export alone)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ShareLine.h"
#include "generate/native/NativeBackend.h"
#include "generate/pdf/OfficeInstall.h"
#include "generate/pdf/OfficeProfile.h"
#include "generate/pdf/WarmOffice.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/TempFolder.h"

using namespace rimbalo;
using namespace rimbalo::test;

namespace {

// Seconds one per-company generation with workbook + PDF takes.
double TimeRun(int companies, bool warm) {
  GenerationSettings options;
  options.Houhou = Arrangement::PerCompany;
  options.FileType = OutputKind::WorkbookAndPdf;
  options.NowText = "2022年11月現在";
  // Only `warm` is changed from the defaults, so the cold and warm runs of one size differ in
  // nothing else.
  PdfRendererOptions pdf;
  pdf.warm = warm;
  const TimedGeneration run = TimeGeneration(companies, options, pdf);
  // Each company must yield a workbook and a PDF, so 20 companies have to leave 40 files; a run
  // that completes with another number still counts as failed.
  if (!run.completed || run.files.size() != 2 * static_cast<size_t>(companies)) {
    std::printf("  %s run FAILED (%zu files)\n", warm ? "warm" : "cold", run.files.size());
    for (const auto& e : run.errors) std::printf("  error: %s\n", e.c_str());
  }
  return run.seconds;
}

// The writes of one company's sheet, as the per-company arrangement makes them.
FilledSheet Filled(int sheet, int company) {
  FilledSheet filled{sheet, {}, false};
  filled.writes.push_back({"B1", CellWrite::Kind::Text, "0001_株式会社" + std::to_string(company)});
  filled.writes.push_back({"B1", CellWrite::Kind::Alignment, {}, 0, -4152});
  filled.writes.push_back({"N31", CellWrite::Kind::Text, "2022年11月現在"});
  // One letter per month: index 0 is column C and index 11 is column N, so both loops below must
  // stay at twelve steps.
  const char* columns = "CDEFGHIJKLMN";
  // Row 32 gets the month numbers of a year that starts in April: m = 0 gives 4, m = 8 gives 12, m
  // = 9 wraps to 1 and m = 11 gives 3.
  for (int m = 0; m < 12; ++m)
    filled.writes.push_back({std::string(1, columns[m]) + "32",
                             CellWrite::Kind::Number,
                             {},
                             static_cast<double>((m + 3) % 12 + 1)});
  // Three rows of twelve figures add 36 writes, which makes 51 for the sheet together with the
  // three single cells and the month row.
  for (int row : {33, 34, 42})
    for (int m = 0; m < 12; ++m)
      filled.writes.push_back({std::string(1, columns[m]) + std::to_string(row),
                               CellWrite::Kind::Number,
                               {},
                               Figure(company, sheet, row, m)});
  return filled;
}

// Seconds per export of one warm office, the template loaded, after a first export.
double WarmExportLimit(int exports) {
  const auto program = FindOfficeExecutable();
  if (!program || !WarmOffice::Supported()) return 0;
  TempFolder dir;
  const auto profile = dir / "profile";
  // The profile is seeded and its font mapping written before the office is constructed with both;
  // version detection may take up to ten seconds and falls back to an empty text.
  SeedOfficeProfile(
      profile, DetectOfficeVersion(*program, dir.Path(), std::chrono::seconds(10)).value_or(""));
  const auto fonts = WriteFontMapping(profile);
  // The clock starts after the profile is prepared, so the start figure covers the office's start,
  // the connection, the template copy and the load.
  const auto started = std::chrono::steady_clock::now();
  auto since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  };
  // The process id keeps this name different between benchmarks running at the same time.
  WarmOffice office(*program, profile, "rimbalo-bench-" + std::to_string(getpid()), dir / "log",
                    {{"FONTCONFIG_FILE", fonts.string()}});
  office.Connect(60);
  std::filesystem::copy_file(BinaryDir() / "Org.xlsx", dir / "Org.xlsx");  // its lock stays here
  office.Load(dir / "Org.xlsx");
  // Both sheets are locals handed over by address, so they live only until this call returns.
  auto exportOne = [&](int company) {
    const FilledSheet sales = Filled(0, company), profit = Filled(1, company);
    office.Export({&sales, &profit}, dir / ("c" + std::to_string(company) + ".pdf"));
  };
  const double startAndLoad = since(started);
  const auto first = std::chrono::steady_clock::now();
  // Company 0 is exported outside the loop, which keeps the cost of a first export out of the
  // average.
  exportOne(0);
  std::printf("warm office: start + template load %.2f s, first export %.2f s\n", startAndLoad,
              since(first));
  WarmExportTimes sum;
  const auto start = std::chrono::steady_clock::now();
  for (int c = 1; c <= exports; ++c) {
    exportOne(c);
    // The times are those of the latest export, so they are added up before the next one starts.
    const WarmExportTimes& t = office.LastTimes();
    sum.writes += t.writes;
    sum.recalculation += t.recalculation;
    sum.charts += t.charts;
    sum.pdf += t.pdf;
  }
  // Wall time around the whole loop, including the building of each company's writes, so it can
  // exceed the sum of the four parts. `exports` must be above zero.
  const double perExport =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / exports;
  std::printf(
      "warm export, where the time goes (ms/company): writes %.1f, recalculation %.1f,"
      " charts %.1f, layout + PDF %.1f\n",
      sum.writes * 1000 / exports, sum.recalculation * 1000 / exports, sum.charts * 1000 / exports,
      sum.pdf * 1000 / exports);
  return perExport;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  // An argument of 0 still fills the list, so the defaults stay out and the loop below skips it.
  if (counts.empty()) counts = {20, 100};
  std::printf("per-company workbook + PDF, cold path vs warm path; ");
  bench::PrintShare();
  PrintLoadAverage();
  if (!NativeBackend().CanExportPdf() || !WarmOffice::Supported()) {
    std::printf("LibreOffice or the warm renderer is missing: nothing to compare\n");
    return 0;
  }
  for (int n : counts) {
    // This also keeps zero out of the per-company divisions.
    if (n <= 0) continue;  // 0: the single export alone
    const double cold = TimeRun(n, false);
    const double warm = TimeRun(n, true);
    std::printf(
        "%4d companies: cold %6.2f s (%5.0f ms/company)  warm %6.2f s (%5.0f ms/company)"
        "  cold/warm %.2fx   ",
        n, cold, cold * 1000 / n, warm, warm * 1000 / n, cold / warm);
    PrintLoadAverage();
    std::fflush(stdout);
  }
  const double limit = WarmExportLimit(20);
  // The limit assumes one such process per CPU with perfect scaling: 0.2 s per export on 8 CPUs
  // would print 200 and 25 ms.
  const int cpus = CurrentMachineShare().cpus;
  std::printf(
      "warm single export (one process, template loaded, 20 exports): %.0f ms/company;"
      " limit on %d usable CPUs %.0f ms/company   ",
      limit * 1000, cpus, limit * 1000 / cpus);
  PrintLoadAverage();
  return 0;
}
