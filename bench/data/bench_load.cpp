// Loads a generated data file of 100,000 companies and prints the time and memory taken.
// Usage: bench_load [companies [--load-only] [--short-lines] [--workbook]]
// --short-lines writes lines of a code and a name only, to show the cost per row itself.
// --workbook then also loads and lists the same rows saved as a workbook (.xlsx).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/DataFileWriter.h"
#include "data/CompanyTable.h"
#include "load/DataFileLoad.h"
#include "tests/support/PrintingMessages.h"

namespace {

namespace fs = std::filesystem;

// Processor time used so far (user and system), which a busy machine disturbs less.
double CpuMs() {
  // The zero-initialised struct means a failed getrusage would read as no time at all rather than
  // as garbage.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Seconds are scaled up and microseconds down to milliseconds: 1 s and 250,000 µs give 1000 +
  // 250 = 1250 ms.
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// On Linux ru_maxrss is in KiB and is a high-water mark: it does not fall when memory is freed, so
// two readings subtracted give the growth of the peak, not of the current use.
long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes `companies` lines of a code and a short name each, as an export with no figures.
void WriteShortLines(const fs::path& path, int companies) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::string line;
  for (int i = 0; i < companies; ++i) {
    line = std::to_string(1000000 + i) + ",C" + std::to_string(i % 9973) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const int companies = argc > 1 ? std::atoi(argv[1]) : 100000;
  bool loadOnly = false;
  bool shortLines = false;
  bool workbook = false;
  // The first argument is taken as the number of companies, so options are looked for from the
  // second on. Order among them does not matter, and unknown ones are ignored.
  for (int i = 2; i < argc; ++i) {
    workbook = workbook || std::string(argv[i]) == "--workbook";
    loadOnly = loadOnly || std::string(argv[i]) == "--load-only";
    shortLines = shortLines || std::string(argv[i]) == "--short-lines";
  }
  // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/rimbalo-bench-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const fs::path file = dir / "data.csv";
  if (shortLines) {
    WriteShortLines(file, companies);
  } else {
    rimbalo::bench::WriteCompanyFile(file, companies, false);
  }
  const double fileMiB = static_cast<double>(fs::file_size(file)) / (1 << 20);
  // Read after the data file is written, so that the writer's own memory is already in the
  // baseline and is not charged to the load.
  const long rssBefore = PeakRssKiB();

  rimbalo::CompanyTable table;
  rimbalo::test::PrintingMessages messages;
  const double cpuStart = CpuMs();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = rimbalo::LoadDataFile(file, table, messages);
  const auto loaded = std::chrono::steady_clock::now();
  const double cpuLoaded = CpuMs();
  // Read before the distinct texts are listed, which keeps any memory the listing takes out of the
  // load's figure.
  const long rssAfterLoad = PeakRssKiB();
  // Stays 0 with --load-only, and the listing time printed below is then close to zero.
  size_t distinct = 0;
  if (!loadOnly) {
    for (int c = 0; c < rimbalo::kColumnCount; ++c) distinct += table.DistinctCellTexts(c).size();
  }
  const auto measured = std::chrono::steady_clock::now();
  const double cpuMeasured = CpuMs();

  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("companies          %d (loaded %d, %s)\n", companies, table.RowCount(),
              ok ? "ok" : "FAILED");
  std::printf("file size          %.1f MiB\n", fileMiB);
  std::printf("load time          %.0f ms wall, %.0f ms processor\n", ms(loaded - start),
              cpuLoaded - cpuStart);
  std::printf("peak RSS before    %.1f MiB\n", rssBefore / 1024.0);
  std::printf("peak RSS after     %.1f MiB (%.2f x file size)\n", rssAfterLoad / 1024.0,
              rssAfterLoad / 1024.0 / fileMiB);
  // Both divisions use at least 1, so a load that gave no rows or a count of 0 still prints a
  // number. Memory is divided by the rows loaded, text by the companies asked for.
  std::printf("per row            %.0f bytes of memory for %.1f bytes of text\n",
              (rssAfterLoad - rssBefore) * 1024.0 / std::max(1, table.RowCount()),
              fileMiB * (1 << 20) / std::max(1, companies));
  std::printf("distinct texts     %zu in all 74 columns, %.0f ms wall, %.0f ms processor\n",
              distinct, ms(measured - loaded), cpuMeasured - cpuLoaded);
  // Remains true when no workbook is asked for, so the exit code then rests on the CSV load alone.
  bool workbookOk = true;
  if (workbook) {
    const fs::path book = dir / "data.xlsx";
    // Written from the table just loaded, so both formats hold the same rows; the clocks start
    // only afterwards, which leaves the writing out of the workbook's time.
    rimbalo::bench::WriteCompanyWorkbook(book, table);
    rimbalo::CompanyTable fromBook;
    const double bookCpuStart = CpuMs();
    const auto bookStart = std::chrono::steady_clock::now();
    workbookOk = rimbalo::LoadDataFile(book, fromBook, messages);
    size_t bookDistinct = 0;
    for (int c = 0; c < rimbalo::kColumnCount; ++c) {
      bookDistinct += fromBook.DistinctCellTexts(c).size();
    }
    const auto bookListed = std::chrono::steady_clock::now();
    const double bookCpu = CpuMs() - bookCpuStart;
    // Runs from the start of the CSV load to the end of its listing, the same span as the
    // workbook's time, so that the two can be divided.
    const double csvMs = ms(measured - start);
    std::printf("workbook size      %.1f MiB (loaded %d rows, %s, %zu distinct texts)\n",
                static_cast<double>(fs::file_size(book)) / (1 << 20), fromBook.RowCount(),
                workbookOk ? "ok" : "FAILED", bookDistinct);
    std::printf("CSV load + list    %.0f ms wall, %.0f ms processor\n", csvMs,
                cpuMeasured - cpuStart);
    std::printf("xlsx load + list   %.0f ms wall, %.0f ms processor (%.2f x the CSV wall time)\n",
                ms(bookListed - bookStart), bookCpu, ms(bookListed - bookStart) / csvMs);
    // The peak of the whole process so far, the CSV load and the writing of the workbook included,
    // not of the workbook load alone.
    std::printf("peak RSS after     %.1f MiB\n", PeakRssKiB() / 1024.0);
  }
  fs::remove_all(dir);
  return ok && workbookOk ? 0 : 1;
}
