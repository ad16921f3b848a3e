// What goes into the program's input cells of one sheet. The template itself carries placeholders
// here; the preview carries a sample company so the tables and charts show real shapes.
#pragma once

#include <array>
#include <string>

namespace rimbalo {

// Twelve monthly figures for each of the three periods: [0] 当期, [1] 前期, [2] 前々期.
using PeriodFigures = std::array<std::array<double, 12>, 3>;

// Horizontal placement of the company label over the charts.
enum class LabelAlign { Left, Center, Right };

// The contents of one sheet's input cells.
struct SheetInput {
  std::string label;        // B1
  std::string asOf;         // N31
  int firstMonth = 4;       // C32; the row counts on from here
  bool hasFigures = false;  // false leaves rows 33, 34 and 42 blank
  PeriodFigures figures{};  // rows 33, 34 and 42 when hasFigures
};

}  // namespace rimbalo
