/*
 * Supplies built-in input for a pair of sheets, sales first and profit second: either sample
 * figures for three periods of twelve months, or placeholder labels alone.
 */
#include "res/template/SampleCompany.h"

namespace rimbalo {

std::array<SheetInput, 2> SampleCompany::Sheets() {
  SheetInput sales;
  sales.label = "1001_株式会社サンプル商事";
  sales.asOf = "2023年3月現在";
  sales.firstMonth = 4;
  sales.hasFigures = true;
  sales.figures = {{
      {12450, 11890, 13210, 14020, 12760, 13580, 14230, 13940, 16810, 11020, 12380, 15670},
      {11980, 11240, 12760, 13110, 12050, 12940, 13380, 13020, 15640, 10480, 11870, 14920},
      {11020, 10870, 11940, 12380, 11460, 12210, 12650, 12330, 14880, 9960, 11150, 13890},
  }};
  // Ordinary profit dips below zero in some months, to show how losses read.
  SheetInput profit = sales;
  // The copy keeps label, date and first month the same on both sheets; only the figures are
  // replaced.
  profit.figures = {{
      {820, 640, 910, 1080, 560, 870, 1020, 940, 1560, -180, 420, 1240},
      {760, 520, 850, 930, 410, 790, 880, 860, 1390, -320, 350, 1080},
      {690, 480, -120, 840, 380, 720, 810, 790, 1270, -410, 290, 990},
  }};
  return {sales, profit};
}

// Leaves the figures and hasFigures as SheetInput initialises them.
std::array<SheetInput, 2> SampleCompany::Placeholders() {
  SheetInput sheet;
  sheet.label = "コード_会社名";
  sheet.asOf = "";
  sheet.firstMonth = 4;
  return {sheet, sheet};
}

}  // namespace rimbalo
