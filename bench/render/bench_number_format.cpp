// Prints how long number formats take per cell: the template's codes, General, dates with
// the era, on one thread and on all, after the first parse of each code.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "render/NumberFormat.h"

namespace {

using rimbalo::render::FormatValue;
using rimbalo::xlsx::CellValue;

struct Workload {
  const char* name;
  const char* code;
  double first;
  double step;
};

const Workload kWorkloads[] = {
    {"#,##0;[Red]\"▲\"#,##0", "#,##0;[Red]\"▲\"#,##0", -5e8, 12345.678},
    {"0.0%;[Red]\"▲\"0.0%", "0.0%;[Red]\"▲\"0.0%", -1.5, 0.0003},
    {"0\"月\"", "0\"月\"", 1, 1},
    {"General", "General", -1e6, 123.456789},
    {"[$-411]ggge\"年\"m\"月\"d\"日\"", "[$-411]ggge\"年\"m\"月\"d\"日\"", 20000, 0.37},
    {"yyyy/m/d h:mm", "yyyy/m/d h:mm", 20000, 0.37},
};

constexpr int kCells = 200000;

// Nanoseconds per cell, keeping the texts' lengths so the work cannot be dropped.
double Run(const Workload& w, size_t& sink) {
  auto start = std::chrono::steady_clock::now();
  double v = w.first;
  for (int i = 0; i < kCells; ++i, v += w.step) {
    if (w.step == 1 && v > 12) v = 1;
    sink += FormatValue(w.code, CellValue::Number(v)).pieces.size();
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::nano>(elapsed).count() / kCells;
}

}  // namespace

int main() {
  size_t sink = 0;
  std::printf("%-34s %12s %14s\n", "code", "ns/cell", "cells/s");
  for (const Workload& w : kWorkloads) {
    Run(w, sink);  // the first call parses the code
    double ns = Run(w, sink);
    std::printf("%-34s %12.0f %14.0f\n", w.name, ns, 1e9 / ns);
  }
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  std::vector<size_t> sinks(threads);
  auto start = std::chrono::steady_clock::now();
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (const Workload& w : kWorkloads) Run(w, sinks[t]);
    });
  for (std::thread& thread : pool) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cells = static_cast<double>(threads) * kCells * std::size(kWorkloads);
  std::printf("all formats on %u threads: %.0f cells/s in total (%.0f ns/cell per thread)\n",
              threads, cells / seconds, seconds * 1e9 * threads / cells);
  for (size_t s : sinks) sink += s;
  return sink == 0;
}
