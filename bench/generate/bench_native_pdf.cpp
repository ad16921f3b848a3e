// PDFs drawn by the program's own renderer against LibreOffice's: whole runs through the
// native backend, each measured in a child process of its own (so its peak memory is its
// own), on one core and on every core this process may use.
// Usage: bench_native_pdf [COMPANIES (100)] [--book N (1000)] [--memory N (10000)]
//                         [--office N (20)]        (0 leaves a measurement out)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/generate/ShareLine.h"
#include "generate/native/NativeBackend.h"
#include "tests/e2e/RunHarness.h"

using namespace rimbalo;
using namespace rimbalo::test;

namespace {

struct Measure {
  const char* label;
  Arrangement arrangement;
  bool native;
  int companies;
  bool oneCore;
};

// Runs `m` in this process and prints its line: seconds, ms per company, output size.
int RunOne(const Measure& m) {
  if (m.oneCore) bench::KeepToOneCpu();
  GenerationSettings options;
  options.Houhou = m.arrangement;
  options.FileType = OutputKind::Pdf;
  options.NowText = "2022年11月現在";
  PdfRendererOptions pdf;
  pdf.nativePages = m.native;
  if (m.oneCore) pdf.maxProcesses = 1;
  const TimedGeneration run = TimeGeneration(m.companies, options, pdf);
  const size_t expected = m.arrangement == Arrangement::PerCompany ? m.companies : 1;
  if (!run.completed || run.files.size() != expected) {
    std::printf("%-44s FAILED (%zu of %zu files)\n", m.label, run.files.size(), expected);
    for (const auto& e : run.errors) std::printf("  error: %s\n", e.c_str());
    return 1;
  }
  std::printf("%-44s %8.2f s %8.2f ms/company %8.2f MB", m.label, run.seconds,
              run.seconds * 1000 / m.companies, run.bytes / 1e6);
  std::fflush(stdout);
  return 0;
}

// Runs `m` in a child process and adds the child's peak memory to its line.
void Run(const Measure& m) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) _exit(RunOne(m));
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    std::printf("  peak %6.0f MB (this process)\n", usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  int companies = 100;
  int book = 1000;
  int memory = 10000;
  int office = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--book" && i + 1 < argc) {
      book = std::atoi(argv[++i]);
    } else if (arg == "--memory" && i + 1 < argc) {
      memory = std::atoi(argv[++i]);
    } else if (arg == "--office" && i + 1 < argc) {
      office = std::atoi(argv[++i]);
    } else {
      companies = std::atoi(arg.c_str());
    }
  }
  std::printf("PDF only, stock template; ");
  bench::PrintShare();
  PrintLoadAverage();
  char label[64];
  if (companies > 0) {
    std::snprintf(label, sizeof label, "native, per company, %d, one core", companies);
    Run({label, Arrangement::PerCompany, true, companies, true});
    std::snprintf(label, sizeof label, "native, per company, %d, all cores", companies);
    Run({label, Arrangement::PerCompany, true, companies, false});
    std::snprintf(label, sizeof label, "native, by kind, %d, one core", companies);
    Run({label, Arrangement::AllByKind, true, companies, true});
  }
  PdfRendererOptions officeOnly;
  officeOnly.nativePages = false;
  if (office > 0 && NativeBackend(officeOnly).CanExportPdf()) {
    std::snprintf(label, sizeof label, "LibreOffice, per company, %d, one core", office);
    Run({label, Arrangement::PerCompany, false, office, true});
    std::snprintf(label, sizeof label, "LibreOffice, per company, %d, all cores", office);
    Run({label, Arrangement::PerCompany, false, office, false});
  }
  if (book > 0) {
    std::snprintf(label, sizeof label, "native, by kind, %d (one PDF)", book);
    Run({label, Arrangement::AllByKind, true, book, false});
  }
  if (memory > 0) {
    std::snprintf(label, sizeof label, "native, by kind, %d (one PDF)", memory);
    Run({label, Arrangement::AllByKind, true, memory, false});
  }
  return 0;
}
