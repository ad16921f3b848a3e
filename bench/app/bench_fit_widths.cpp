// Times FitColumnWidths over a large generated table, offscreen: bench_fit_widths [rows].
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/CompanyListView.h"
#include "app/CompanyTableModel.h"
#include "data/CompanyTable.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

  rimbalo::CompanyTable table;
  rimbalo::CompanyRow row;
  std::mt19937 random(42);
  std::uniform_int_distribution<int> figure(-5000000, 50000000);
  for (int r = 0; r < rows; ++r) {
    row.Reset();
    row.AddCell(std::to_string(100000 + r));
    row.AddCell("株式会社サンプル" + std::to_string(r));
    for (int c = 2; c < rimbalo::kColumnCount; ++c) row.AddCell(std::to_string(figure(random)));
    table.AppendRow(row);
  }

  rimbalo::CompanyTableModel model(table);
  rimbalo::CompanyListView view;
  view.SetTableModel(&model);
  model.Reset();

  const auto start = std::chrono::steady_clock::now();
  view.FitColumnWidths(table);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  size_t distinct = 0;
  for (int c = 0; c < rimbalo::kColumnCount; ++c) distinct += table.DistinctCellTexts(c).size();
  std::printf("FitColumnWidths: %d rows x %d columns (%zu distinct texts) in %.3f s\n", rows,
              rimbalo::kColumnCount, distinct, seconds);
  std::printf("column widths: code %d px, name %d px, first figure %d px\n", view.columnWidth(0),
              view.columnWidth(1), view.columnWidth(2));
  return 0;
}
