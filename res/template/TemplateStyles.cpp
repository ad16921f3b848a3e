/*
 * Builds the workbook's cell formats through libxlsxwriter. The constructor first changes the
 * default format, then makes each named format with NewFormat or NewTableFormat, which set the
 * shared base, and adds only what differs. The workbook owns the formats and frees them when it is
 * closed, so the pointers held here must not be used after workbook_close. TemplateSheet passes
 * them with each cell it writes.
 */
#include "res/template/TemplateStyles.h"

namespace rimbalo {

namespace {

constexpr double kTableFontSize = 10;
constexpr lxw_color_t kHeadFill = 0xDDEBF7;
constexpr lxw_color_t kLabelFill = 0xF2F2F2;
constexpr lxw_color_t kTotalFill = 0xFFF2CC;
constexpr lxw_color_t kRuleColour = 0x7F7F7F;
// Negative amounts in red with the triangle Japanese reports use instead of a minus sign.
constexpr const char* kAmountFormat = "#,##0;[Red]\"▲\"#,##0";
// The second section takes negative values and drops their minus sign: -0.052 shows as ▲5.2% in
// red, while 0 uses the first section and shows as 0.0%.
constexpr const char* kPercentFormat = "0.0%;[Red]\"▲\"0.0%";

}  // namespace

TemplateStyles::TemplateStyles(lxw_workbook* workbook, LabelAlign labelAlign)
    : workbook_(workbook) {
  // The first format in the list is the workbook's default (the Normal style); giving it the
  // Japanese font makes that the font of every cell, not only of the formatted ones.
  lxw_format* normal = STAILQ_FIRST(workbook->formats);
  format_set_font_name(normal, kFontName);
  format_set_font_charset(normal, kFontCharset);
  format_set_font_family(normal, 3);
  format_set_font_scheme(normal, "");

  companyLabel = NewFormat(18);
  format_set_bold(companyLabel);
  // Horizontal and vertical alignment are stored separately, so the vertical call below does not
  // undo this one. A value other than Center or Right falls through to left.
  format_set_align(companyLabel, labelAlign == LabelAlign::Center  ? LXW_ALIGN_CENTER
                                 : labelAlign == LabelAlign::Right ? LXW_ALIGN_RIGHT
                                                                   : LXW_ALIGN_LEFT);
  format_set_align(companyLabel, LXW_ALIGN_VERTICAL_CENTER);
  format_set_bottom(companyLabel, LXW_BORDER_MEDIUM);
  format_set_bottom_color(companyLabel, 0x1F4E79);

  title = NewFormat(12);
  format_set_bold(title);
  format_set_font_color(title, 0x1F4E79);
  format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);

  note = NewFormat(9);
  format_set_align(note, LXW_ALIGN_VERTICAL_BOTTOM);

  asOf = NewFormat(10);
  format_set_align(asOf, LXW_ALIGN_RIGHT);
  format_set_align(asOf, LXW_ALIGN_VERTICAL_BOTTOM);

  headCorner = NewTableFormat();
  format_set_bold(headCorner);
  format_set_bg_color(headCorner, kHeadFill);
  format_set_align(headCorner, LXW_ALIGN_CENTER);

  headMonth = NewTableFormat();
  format_set_bold(headMonth);
  format_set_bg_color(headMonth, kHeadFill);
  format_set_align(headMonth, LXW_ALIGN_CENTER);
  // The cell keeps a plain number, so 4 shows as 4月 and the charts can still read it as their
  // category.
  format_set_num_format(headMonth, "0\"月\"");

  headTotal = NewTableFormat();
  format_set_bold(headTotal);
  format_set_bg_color(headTotal, kHeadFill);
  format_set_align(headTotal, LXW_ALIGN_CENTER);

  label = NewTableFormat();
  format_set_bg_color(label, kLabelFill);
  // An indent with no horizontal alignment set makes the library align the text left.
  format_set_indent(label, 1);
  labelFirst = NewTableFormat();
  format_set_bg_color(labelFirst, kLabelFill);
  format_set_indent(labelFirst, 1);
  format_set_top(labelFirst, LXW_BORDER_MEDIUM);

  amount = NewTableFormat();
  format_set_num_format(amount, kAmountFormat);
  // A format is read when the workbook is closed, not when a cell is written. Setting the heavier
  // rule on amount itself would therefore change every cell using it, so first rows need a format
  // of their own.
  amountFirst = NewTableFormat();
  format_set_num_format(amountFirst, kAmountFormat);
  format_set_top(amountFirst, LXW_BORDER_MEDIUM);

  amountTotal = NewTableFormat();
  format_set_num_format(amountTotal, kAmountFormat);
  format_set_bold(amountTotal);
  format_set_bg_color(amountTotal, kTotalFill);
  amountTotalFirst = NewTableFormat();
  format_set_num_format(amountTotalFirst, kAmountFormat);
  format_set_bold(amountTotalFirst);
  format_set_bg_color(amountTotalFirst, kTotalFill);
  format_set_top(amountTotalFirst, LXW_BORDER_MEDIUM);

  percent = NewTableFormat();
  format_set_num_format(percent, kPercentFormat);
  // No first-row variant exists for percentages, because a ratio row never opens a block of the
  // table.
  percentTotal = NewTableFormat();
  format_set_num_format(percentTotal, kPercentFormat);
  format_set_bold(percentTotal);
  format_set_bg_color(percentTotal, kTotalFill);

  // Filled like the row labels instead of the totals, so the column does not look like a missing
  // sum.
  emptyTotal = NewTableFormat();
  format_set_bg_color(emptyTotal, kLabelFill);
  emptyTotalFirst = NewTableFormat();
  format_set_bg_color(emptyTotalFirst, kLabelFill);
  format_set_top(emptyTotalFirst, LXW_BORDER_MEDIUM);

  // Made without NewFormat, since a conditional format lies over the cell's own and needs to carry
  // only what it changes. The three semicolons leave the sections for positive, negative, zero and
  // text empty; the value stays in the cell and formulas still read it.
  hidden = workbook_add_format(workbook_);
  format_set_num_format(hidden, ";;;");
}

// New formats start from the library's defaults and not from the changed default format, so the
// font has to be set again on each one.
lxw_format* TemplateStyles::NewFormat(double size) {
  lxw_format* format = workbook_add_format(workbook_);
  format_set_font_name(format, kFontName);
  format_set_font_charset(format, kFontCharset);
  format_set_font_family(format, 3);
  format_set_font_size(format, size);
  return format;
}

// Sets all four borders at once, so a caller must set its heavier top rule afterwards or it would
// be reset to thin.
lxw_format* TemplateStyles::NewTableFormat() {
  lxw_format* format = NewFormat(kTableFontSize);
  format_set_border(format, LXW_BORDER_THIN);
  format_set_border_color(format, kRuleColour);
  format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
  return format;
}

}  // namespace rimbalo
