/*
 * Collects the distinct texts of each table column. When scanning by shape, texts that look like
 * figures are recorded by their pattern of digits and signs instead, so many different numbers
 * shrink to a few entries. Columns are shared out among threads, one thread scanning a whole
 * column.
 */
#include "app/ColumnTextScan.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_set>

#include "data/RowTextSet.h"

namespace rimbalo {
namespace {

// Finds what column `column` holds, as ColumnTexts describes it.
ColumnTexts ScanColumn(const CompanyTable& table, int column, bool byShape) {
  ColumnTexts out;
  RowTextSet seen(table, column);
  std::unordered_set<std::string> shapes;
  for (int row = 0; row < table.RowCount(); ++row) {
    const std::string_view text = table.CellText(row, column);
    if (byShape) {
      // Most figures are a plain run of digits: no shape string needs to be built.
      const bool negative = !text.empty() && text[0] == '-';
      const std::string_view digits = text.substr(negative ? 1 : 0);
      if (digits.size() < 32 && std::all_of(digits.begin(), digits.end(),
                                            [](char ch) { return ch >= '0' && ch <= '9'; })) {
        // The bit is the digit count, plus 32 after a minus: "1234" sets bit 4, "-1234" bit 36. An
        // empty text sets bit 0. Runs of 32 digits or more go on to the string shapes, which keeps
        // the two halves apart.
        out.plainShapes.set((negative ? 32 : 0) + digits.size());
        continue;
      }
      if (IsFigureShape(text)) {
        std::string shape = FigureShape(text);
        // "1,234.5" and "9,876.1" both become "0,000.0", which is stored once.
        if (shapes.insert(shape).second) out.otherShapes.push_back(std::move(shape));
        continue;
      }
    }
    if (seen.Insert(row)) out.texts.push_back(text);
  }
  return out;
}

}  // namespace

bool IsFigureShape(std::string_view text) {
  for (char ch : text) {
    if (!((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == ',' || ch == '.' ||
          ch == ' ')) {
      return false;
    }
  }
  return true;
}

std::string FigureShape(std::string_view text) {
  std::string shape(text);
  for (char& ch : shape) {
    if (ch >= '0' && ch <= '9') ch = '0';
  }
  return shape;
}

std::vector<ColumnTexts> ScanColumnTexts(const CompanyTable& table, bool byShape, int threads) {
  std::vector<ColumnTexts> columns(kColumnCount);
  std::atomic<int> next{0};
  auto work = [&] {
    // The atomic counter gives each column to exactly one thread, and the vector already has its
    // full size, so the writes need no lock.
    for (int c = next++; c < kColumnCount; c = next++) columns[c] = ScanColumn(table, c, byShape);
  };
  // A small table is not worth a thread.
  const int helpers = table.RowCount() < 2000 ? 0 : std::max(0, threads - 1);
  // The calling thread works too: 4 threads means 3 helpers.
  std::vector<std::thread> pool;
  for (int i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  // The helpers use this function's locals by reference, so they must end before it returns.
  for (std::thread& t : pool) t.join();
  return columns;
}

}  // namespace rimbalo
