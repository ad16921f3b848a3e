// Times whole generations through the native backend: per-company workbooks, per-company
// workbooks with PDFs, and one workbook of many companies as workbook and as PDF.
// Usage: bench_generate [xlsx|pdf|book|all] [--keep FOLDER] [--book-pdf-companies N]
// (the one-workbook PDF takes 1,000 companies unless told otherwise)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "ShareLine.h"
#include "generate/native/NativeBackend.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/TempFolder.h"

using namespace rimbalo;
using namespace rimbalo::test;

namespace {

// Watches the LibreOffice processes while a generation runs and keeps each one's peak
// resident memory. getrusage cannot tell: a spawned child is charged with this process's
// memory until it execs.
class OfficeMemoryWatch {
 public:
  OfficeMemoryWatch()
      : thread_([this](std::stop_token stop) {
          while (!stop.stop_requested()) {
            Sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
          }
        }) {}
  // The largest peak seen, in MB.
  double PeakMb() const {
    std::lock_guard<std::mutex> lock(mutex_);
    long largest = 0;
    for (const auto& [pid, kb] : peakKb_) largest = std::max(largest, kb);
    return largest / 1024.0;
  }
  // The peaks of every office seen, added up, in MB.
  double SummedPeakMb() const {
    std::lock_guard<std::mutex> lock(mutex_);
    long sum = 0;
    for (const auto& [pid, kb] : peakKb_) sum += kb;
    return sum / 1024.0;
  }
  // How many office processes were seen.
  int Offices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(peakKb_.size());
  }

 private:
  // The parent of process `pid`, 0 when it cannot be told.
  static long ParentOf(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("PPid:", 0) == 0) return std::strtol(line.c_str() + 5, nullptr, 10);
    return 0;
  }

  void Sample() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      std::ifstream status(entry.path() / "status");
      std::string line;
      bool office = false;
      while (std::getline(status, line)) {
        // The office itself, of this run (its watchdog is our child): other programs on
        // the machine may run offices too.
        if (line.rfind("Name:", 0) == 0) office = line.find("soffice.bin") != std::string::npos;
        if (line.rfind("PPid:", 0) == 0 && office)
          office = ParentOf(std::strtol(line.c_str() + 5, nullptr, 10)) == getpid();
        if (office && line.rfind("VmHWM:", 0) == 0) {
          const long kb = std::strtol(line.c_str() + 6, nullptr, 10);
          std::lock_guard<std::mutex> lock(mutex_);
          long& peak = peakKb_[entry.path().filename().string()];
          peak = std::max(peak, kb);
        }
      }
    }
  }

  mutable std::mutex mutex_;
  std::map<std::string, long> peakKb_;  // by pid
  std::jthread thread_;
};

// Peak resident memory of this process and of the largest LibreOffice process, in MB.
void PrintMemory(const OfficeMemoryWatch& office) {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("  peak memory: this process %.0f MB, largest LibreOffice process %.0f MB\n",
              self.ru_maxrss / 1024.0, office.PeakMb());
  if (office.Offices() > 0)
    std::printf("  offices started: %d, their peaks summed %.0f MB\n", office.Offices(),
                office.SummedPeakMb());
}

// Runs one generation and prints its time, per company document and in all.
void Time(const char* what, int companies, int houhou, int fileType, int documents,
          const std::filesystem::path& keep) {
  TempFolder dir;
  const auto desktop = keep.empty() ? dir / "desktop" : keep;
  std::filesystem::create_directories(desktop);
  GenerationSettings options;
  options.Houhou = static_cast<Arrangement>(houhou);
  options.FileType = static_cast<OutputKind>(fileType);
  options.NowText = "2022年11月現在";
  NativeBackend backend;
  const OfficeMemoryWatch office;
  const auto start = std::chrono::steady_clock::now();
  RunOutcome run =
      Generate(NumberedCompanies(companies), options, backend, dir.Path(), desktop, BinaryDir());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d companies, %zu files, %s\n", what, companies, run.Files().size(),
              run.completed ? "completed" : "FAILED");
  for (const auto& e : run.messages.Errors()) std::printf("  error: %s\n", e.c_str());
  std::printf("  %.2f s in all, %.1f ms per %s\n", seconds, seconds * 1000 / documents,
              documents == companies ? "company" : "document");
  PrintMemory(office);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "all";
  std::filesystem::path keep;
  int bookPdfCompanies = 1000;
  std::printf("command:");
  for (int i = 0; i < argc; ++i) std::printf(" %s", argv[i]);
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("\n");
  bench::PrintShare();
  std::printf("load average %.1f %.1f %.1f (other work on the machine)\n\n", load[0], load[1],
              load[2]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
      keep = argv[++i];
    } else if (std::strcmp(argv[i], "--book-pdf-companies") == 0 && i + 1 < argc) {
      bookPdfCompanies = std::atoi(argv[++i]);
    } else {
      mode = argv[i];
    }
  }
  if (!NativeBackend().CanExportPdf() && mode != "xlsx")
    std::printf("LibreOffice not found: PDF figures are skipped\n");
  const bool pdf = NativeBackend().CanExportPdf();
  if (mode == "xlsx" || mode == "all") Time("per-company workbooks", 1000, 0, 0, 1000, keep);
  if ((mode == "pdf" || mode == "all") && pdf)
    Time("per-company workbook + PDF", 100, 0, 2, 100, keep);
  if (mode == "book" || mode == "all") {
    Time("one workbook (by kind) as workbook", 1000, 2, 0, 1, keep);
    if (pdf) Time("one workbook (by kind) as PDF", bookPdfCompanies, 2, 1, 1, keep);
  }
  return 0;
}
