// The cell formats of the template, made once per workbook and shared by both sheets.
#pragma once

#include <xlsxwriter.h>

#include "res/template/SheetInput.h"

namespace rimbalo {

class TemplateStyles {
 public:
  // The Japanese font every format and chart uses; the spreadsheet application has it, and
  // LibreOffice substitutes its CJK sans font for it.
  static constexpr const char* kFontName = "ＭＳ Ｐゴシック";
  // Windows charset id for Shift-JIS fonts, so the spreadsheet picks the Japanese face.
  static constexpr unsigned char kFontCharset = 128;

  // Creates the formats in the workbook and makes the Japanese font the workbook's default;
  // labelAlign is the company label's alignment until the program sets its own.
  TemplateStyles(lxw_workbook* workbook, LabelAlign labelAlign);

  lxw_format* companyLabel;  // B1: large, bold, vertically centred
  lxw_format* title;         // the sheet title
  lxw_format* note;          // units above the table
  lxw_format* asOf;          // N31: right-aligned
  lxw_format* headCorner;    // B32
  lxw_format* headMonth;     // C32:N32, shown as 4月
  lxw_format* headTotal;     // O32
  lxw_format* label;         // row labels
  lxw_format* labelFirst;    // row label of a block's first row (heavier rule above)
  lxw_format* amount;        // figures and differences
  lxw_format* amountFirst;   // the same on a block's first row
  lxw_format* amountTotal;   // the total column
  lxw_format* amountTotalFirst;
  lxw_format* percent;  // ratios
  lxw_format* percentTotal;
  lxw_format* emptyTotal;  // the total column where a total has no meaning
  lxw_format* emptyTotalFirst;
  lxw_format* hidden;  // conditional: a number shown as nothing

 private:
  // Adds a format carrying the template's font at the given size.
  lxw_format* NewFormat(double size);
  // Adds a bordered table cell format.
  lxw_format* NewTableFormat();

  lxw_workbook* workbook_;
};

}  // namespace rimbalo
