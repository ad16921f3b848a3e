// Loads a generated data file of 100,000 companies and prints the time and memory taken.
// Usage: bench_load [companies [--load-only] [--short-lines]]
// --short-lines writes lines of a code and a name only, to show the cost per row itself.
#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/CompanyTable.h"
#include "data/DataFileReader.h"
#include "data/Messages.h"

namespace {

namespace fs = std::filesystem;

class PrintingMessages : public rimbalo::Messages {
 public:
  rimbalo::MessageAnswer Show(const std::string& text, rimbalo::MessageStyle) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return rimbalo::MessageAnswer::Ok;
  }
};

std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Processor time used so far (user and system), which a busy machine disturbs less.
double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes `companies` lines of believable figures, streaming, so the writer stays small.
void WriteDataFile(const fs::path& path, int companies) {
  const char* const prefixes[] = {"株式会社", "有限会社", "合同会社", ""};
  const char* const stems[] = {"青葉",   "北辰",   "ミナト", "白樺", "東雲",
                               "かすみ", "丸杉",   "ソラノ", "表参", "ユズリハ",
                               "七瀬",   "こだま", "大黒",   "月見", "ハルカ"};
  const char* const trades[] = {"商事", "精機", "フーズ", "建設", "物流",     "薬局",
                                "設計", "電子", "出版",   "工業", "リゾート", "ソフト"};
  std::vector<std::string> pre, stem, trade;
  for (const char* s : prefixes) pre.push_back(ToCp932(s));
  for (const char* s : stems) stem.push_back(ToCp932(s));
  for (const char* s : trades) trade.push_back(ToCp932(s));

  std::mt19937 rng(42);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::string line;
  for (int i = 0; i < companies; ++i) {
    line.clear();
    line += std::to_string(100000 + i);
    line += ',';
    line += pre[rng() % pre.size()] + stem[rng() % stem.size()] + stem[rng() % stem.size()] +
            trade[rng() % trade.size()];
    const int level = 1000 + static_cast<int>(rng() % 200000);
    for (int k = 0; k < 72; ++k) {
      const int month = k % 12;
      const double season = 1.0 + 0.15 * ((month * 7) % 5 - 2) / 2.0;
      long value = static_cast<long>(level * season * (0.9 + (rng() % 200) / 1000.0));
      if (k >= 36) value = value / 20 - level / 40;  // ordinary profit, sometimes a loss
      line += ',';
      line += std::to_string(value);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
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
  for (int i = 2; i < argc; ++i) {
    loadOnly = loadOnly || std::string(argv[i]) == "--load-only";
    shortLines = shortLines || std::string(argv[i]) == "--short-lines";
  }
  char tmpl[] = "/tmp/rimbalo-bench-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const fs::path file = dir / "data.csv";
  if (shortLines) {
    WriteShortLines(file, companies);
  } else {
    WriteDataFile(file, companies);
  }
  const double fileMiB = static_cast<double>(fs::file_size(file)) / (1 << 20);
  const long rssBefore = PeakRssKiB();

  rimbalo::CompanyTable table;
  PrintingMessages messages;
  const double cpuStart = CpuMs();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = rimbalo::LoadDataFile(file, table, messages);
  const auto loaded = std::chrono::steady_clock::now();
  const double cpuLoaded = CpuMs();
  const long rssAfterLoad = PeakRssKiB();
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
  std::printf("per row            %.0f bytes of memory for %.1f bytes of text\n",
              (rssAfterLoad - rssBefore) * 1024.0 / std::max(1, table.RowCount()),
              fileMiB * (1 << 20) / std::max(1, companies));
  std::printf("distinct texts     %zu in all 74 columns, %.0f ms wall, %.0f ms processor\n",
              distinct, ms(measured - loaded), cpuMeasured - cpuLoaded);
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
