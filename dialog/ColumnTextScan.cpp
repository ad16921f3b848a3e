#include "dialog/ColumnTextScan.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "data/RowTextSet.h"

namespace rimbalo {
namespace {

// What a run of rows holds, column by column; non-figure texts kept as their first rows.
struct RowsScan {
  std::vector<ColumnTexts> columns = std::vector<ColumnTexts>(kColumnCount);
  std::vector<std::vector<int>> textRows = std::vector<std::vector<int>>(kColumnCount);
};

// Scans rows `begin` to `end` row by row: a row's cells lie side by side in the table, so
// this reads memory in order where a column at a time would jump a row's length per cell.
RowsScan ScanRows(const CompanyTable& table, int begin, int end, bool byShape) {
  RowsScan out;
  std::vector<RowTextSet> seen;
  std::vector<std::unordered_set<std::string>> shapes(kColumnCount);
  std::vector<std::unordered_set<std::string>> textShapes(kColumnCount);
  seen.reserve(kColumnCount);
  for (int c = 0; c < kColumnCount; ++c) seen.emplace_back(table, c);
  for (int row = begin; row < end; ++row) {
    for (int c = 0; c < kColumnCount; ++c) {
      const std::string_view text = table.CellText(row, c);
      if (byShape) {
        // Most figures are a plain run of digits: no shape string needs to be built.
        const bool negative = !text.empty() && text[0] == '-';
        const std::string_view digits = text.substr(negative ? 1 : 0);
        if (digits.size() < 32 && std::all_of(digits.begin(), digits.end(),
                                              [](char ch) { return ch >= '0' && ch <= '9'; })) {
          out.columns[c].plainShapes.set((negative ? 32 : 0) + digits.size());
          continue;
        }
        if (IsFigureShape(text)) {
          std::string shape = FigureShape(text);
          if (shapes[c].insert(shape).second)
            out.columns[c].otherShapes.push_back(std::move(shape));
          continue;
        }
        if (std::any_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
          std::string shape = FigureShape(text);
          if (textShapes[c].insert(shape).second) {
            out.columns[c].textShapes.push_back(std::move(shape));
          }
          continue;
        }
      }
      if (seen[c].Insert(row)) out.textRows[c].push_back(row);
    }
  }
  return out;
}

// Joins the scans of consecutive row runs, keeping each text's first row in table order.
std::vector<ColumnTexts> Join(const CompanyTable& table, std::vector<RowsScan>& parts) {
  std::vector<ColumnTexts> columns(kColumnCount);
  for (int c = 0; c < kColumnCount; ++c) {
    ColumnTexts& out = columns[c];
    std::unordered_set<std::string> shapes;
    std::unordered_set<std::string> textShapes;
    size_t texts = 0;
    for (RowsScan& part : parts) texts += part.textRows[c].size();
    RowTextSet seen(table, c, parts.size() > 1 ? texts : 0);
    for (RowsScan& part : parts) {
      out.plainShapes |= part.columns[c].plainShapes;
      for (std::string& shape : part.columns[c].otherShapes) {
        if (shapes.insert(shape).second) out.otherShapes.push_back(std::move(shape));
      }
      for (std::string& shape : part.columns[c].textShapes) {
        if (textShapes.insert(shape).second) out.textShapes.push_back(std::move(shape));
      }
      for (int row : part.textRows[c]) {
        if (parts.size() == 1 || seen.Insert(row)) out.texts.push_back(table.CellText(row, c));
      }
    }
  }
  return columns;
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
  // A small table is not worth a thread.
  const int rows = table.RowCount();
  const int parts = rows < 2000 ? 1 : std::max(1, threads);
  std::vector<RowsScan> scans(static_cast<size_t>(parts));
  auto scan = [&](int part) {
    const int begin = static_cast<int>(static_cast<long long>(rows) * part / parts);
    const int end = static_cast<int>(static_cast<long long>(rows) * (part + 1) / parts);
    scans[part] = ScanRows(table, begin, end, byShape);
  };
  std::vector<std::thread> pool;
  for (int part = 1; part < parts; ++part) pool.emplace_back(scan, part);
  scan(0);
  for (std::thread& t : pool) t.join();
  return Join(table, scans);
}

}  // namespace rimbalo
