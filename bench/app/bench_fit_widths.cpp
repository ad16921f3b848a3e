// Loads a generated data file and fits the list's column widths, offscreen, as the window
// does before the list shows; prints load + widths, and checks the widths against
// measuring every distinct text of every column: bench_fit_widths [rows].
#include <iconv.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/CompanyListView.h"
#include "app/CompanyTableModel.h"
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

// `utf8` in code page 932, as the data files come.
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

// Writes `companies` lines of believable names and figures.
void WriteDataFile(const fs::path& path, int companies) {
  const char* const prefixes[] = {"株式会社", "有限会社", "合同会社", ""};
  const char* const stems[] = {"青葉", "北辰",   "ミナト", "白樺",
                               "東雲", "かすみ", "丸杉",   "ソラノ"};
  const char* const trades[] = {"商事", "精機", "フーズ", "建設", "物流", "リゾート", "ソフト"};
  std::vector<std::string> pre, stem, trade;
  for (const char* s : prefixes) pre.push_back(ToCp932(s));
  for (const char* s : stems) stem.push_back(ToCp932(s));
  for (const char* s : trades) trade.push_back(ToCp932(s));
  std::mt19937 rng(42);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::string line;
  for (int i = 0; i < companies; ++i) {
    line = std::to_string(100000 + i) + ',' + pre[rng() % pre.size()] + stem[rng() % stem.size()] +
           stem[rng() % stem.size()] + trade[rng() % trade.size()] + std::to_string(i);
    const int level = 1000 + static_cast<int>(rng() % 200000);
    for (int k = 0; k < 72; ++k) {
      long value = static_cast<long>(level * (0.9 + (rng() % 200) / 1000.0));
      if (k >= 36) value = value / 20 - level / 40;  // ordinary profit, sometimes a loss
      line += ',' + std::to_string(value);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  char folder[] = "/tmp/rimbalo-bench-fit-XXXXXX";
  const fs::path dir = mkdtemp(folder);
  const fs::path file = dir / "data.csv";
  WriteDataFile(file, rows);

  rimbalo::CompanyTable table;
  rimbalo::CompanyTableModel model(table);
  rimbalo::CompanyListView view;
  view.SetTableModel(&model);
  PrintingMessages messages;

  auto start = std::chrono::steady_clock::now();
  const bool ok = rimbalo::LoadDataFile(file, table, messages);
  model.Reset();
  const double loadSeconds = SecondsSince(start);
  start = std::chrono::steady_clock::now();
  view.FitColumnWidths(table);
  const double fitSeconds = SecondsSince(start);

  // The plain way, for comparison: every distinct text of every column measured.
  start = std::chrono::steady_clock::now();
  const QFontMetrics fm(view.font());
  int mismatches = 0;
  for (int c = 0; c < rimbalo::kColumnCount; ++c) {
    int widest =
        fm.horizontalAdvance(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    for (std::string_view text : table.DistinctCellTexts(c)) {
      widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(
                                    text.data(), static_cast<qsizetype>(text.size()))));
    }
    if (view.columnWidth(c) != widest + (c == rimbalo::kCodeColumn ? 30 : 15)) ++mismatches;
  }
  const double plainSeconds = SecondsSince(start);

  std::printf("rows: %d (%s)\n", table.RowCount(), ok ? "loaded" : "LOAD FAILED");
  std::printf("load: %.3f s\n", loadSeconds);
  std::printf("fit widths: %.3f s\n", fitSeconds);
  std::printf("load + widths: %.3f s\n", loadSeconds + fitSeconds);
  std::printf("measuring every distinct text instead: %.3f s, widths differing: %d\n", plainSeconds,
              mismatches);
  std::printf("column widths: code %d px, name %d px, first figure %d px\n", view.columnWidth(0),
              view.columnWidth(1), view.columnWidth(2));
  fs::remove_all(dir);
  return ok && mismatches == 0 ? 0 : 1;
}
