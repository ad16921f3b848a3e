// One PDF for all companies against one PDF per company: whole runs through the native
// backend with LibreOffice, seconds per company for each arrangement on the same companies.
// Usage: bench_all_in_one_pdf [COMPANIES (100)] [--cold]   (--cold: also the cold path alone)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ShareLine.h"
#include "generate/native/NativeBackend.h"
#include "tests/e2e/RunHarness.h"

using namespace rimbalo;
using namespace rimbalo::test;

namespace {

// Seconds a whole PDF run of `companies` in `arrangement` takes; negative when it failed.
double TimeRun(int companies, Arrangement arrangement, bool warm) {
  GenerationSettings options;
  options.Houhou = arrangement;
  options.FileType = OutputKind::Pdf;
  options.NowText = "2022年11月現在";
  PdfRendererOptions pdf;
  pdf.warm = warm;
  const TimedGeneration run = TimeGeneration(companies, options, pdf);
  const size_t expected = arrangement == Arrangement::PerCompany ? companies : 1;
  if (!run.completed || run.files.size() != expected) {
    for (const auto& e : run.errors) std::printf("  error: %s\n", e.c_str());
    return -1;
  }
  return run.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int companies = 100;
  bool cold = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--cold") {
      cold = true;
    } else {
      companies = std::max(1, std::atoi(argv[i]));
    }
  }
  std::printf("PDF only, %d companies; ", companies);
  bench::PrintShare();
  PrintLoadAverage();
  if (!NativeBackend().CanExportPdf()) {
    std::printf("LibreOffice is missing: nothing to measure\n");
    return 0;
  }
  const struct {
    const char* name;
    Arrangement arrangement;
  } runs[] = {{"per company       ", Arrangement::PerCompany},
              {"all in one, by company", Arrangement::AllByCompany},
              {"all in one, by kind   ", Arrangement::AllByKind}};
  double perCompany = 0;
  for (bool warm : cold ? std::vector<bool>{true, false} : std::vector<bool>{true}) {
    for (const auto& run : runs) {
      const double seconds = TimeRun(companies, run.arrangement, warm);
      if (seconds < 0) {
        std::printf("%-22s %s FAILED\n", run.name, warm ? "" : "(cold)");
        continue;
      }
      if (warm && run.arrangement == Arrangement::PerCompany) perCompany = seconds;
      std::printf("%-22s%s %7.2f s  %5.0f ms/company  %.2f× per company   ", run.name,
                  warm ? "" : " (cold)", seconds, seconds * 1000 / companies,
                  perCompany > 0 ? seconds / perCompany : 0.0);
      PrintLoadAverage();
      std::fflush(stdout);
    }
  }
  return 0;
}
