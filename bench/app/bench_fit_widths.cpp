// Loads a generated data file and fits the list's column widths, offscreen, as the window
// does before the list shows; prints load + widths, and checks the widths against
// measuring every distinct text of every column: bench_fit_widths [rows].
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CompanyListView.h"
#include "app/CompanyTableModel.h"
#include "bench/DataFileWriter.h"
#include "data/CompanyTable.h"
#include "load/DataFileLoad.h"
#include "tests/support/PrintingMessages.h"

namespace {

namespace fs = std::filesystem;

// Processor time of every thread so far, which a busy machine disturbs less than wall time.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
  rimbalo::bench::WriteCompanyFile(file, rows, true);

  rimbalo::CompanyTable table;
  rimbalo::CompanyTableModel model(table);
  rimbalo::CompanyListView view;
  view.SetTableModel(&model);
  rimbalo::test::PrintingMessages messages;

  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  const bool ok = rimbalo::LoadDataFile(file, table, messages);
  model.Reset();
  const double loadSeconds = SecondsSince(start);
  const double loadCpu = CpuSeconds() - cpu;
  cpu = CpuSeconds();
  start = std::chrono::steady_clock::now();
  view.FitColumnWidths(table);
  const double fitSeconds = SecondsSince(start);
  const double fitCpu = CpuSeconds() - cpu;

  // Again, for what it measured.
  rimbalo::FitCounts counts;
  rimbalo::FitColumnWidths(table, rimbalo::ListTextMetrics(view.font()), 2, &counts);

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
  std::printf("load: %.3f s (processor %.3f s)\n", loadSeconds, loadCpu);
  std::printf("fit widths: %.3f s (processor %.3f s)\n", fitSeconds, fitCpu);
  std::printf("load + widths: %.3f s\n", loadSeconds + fitSeconds);
  std::printf(
      "texts measured: %ld (of %ld distinct non-figure texts; headers and figure shapes "
      "included)\n",
      counts.measured, counts.texts);
  std::printf("measuring every distinct text instead: %.3f s, widths differing: %d\n", plainSeconds,
              mismatches);
  std::printf("column widths: code %d px, name %d px, first figure %d px\n", view.columnWidth(0),
              view.columnWidth(1), view.columnWidth(2));
  fs::remove_all(dir);
  return ok && mismatches == 0 ? 0 : 1;
}
