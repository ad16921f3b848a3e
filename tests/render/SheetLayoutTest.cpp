/*
 * Builds small workbooks with libxlsxwriter, opens them again with the program's own reader and
 * checks the sheet model and the pages laid out from it. Make writes and reopens a file, Model
 * turns its first sheet into column widths, row heights and cells, and Layout goes on to pages
 * holding lists of text, clip, line and fill items. Tests find a text by its content and compare
 * its position in points, using the fixture's fixed font measures so that the numbers do not
 * depend on installed fonts. Conditional formats get their answers from a callback the test
 * supplies, and the last test covers CanDrawSheet, which tells beforehand whether a sheet can be
 * drawn.
 */
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cmath>
#include <functional>

#include "render/NumberFormat.h"
#include "render/PageRenderer.h"
#include "render/SheetLayout.h"
#include "render/SheetModel.h"
#include "tests/render/SheetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "xlsx/Workbook.h"

namespace rimbalo::render {
namespace {

using test::FindText;
using test::FixedFonts;

// A workbook of one sheet "S" made by `fill`, opened again with the engine.
class SheetFixture : public ::testing::Test {
 protected:
  // The counter gives each call its own file, so a test that calls this in a loop does not write
  // over a workbook opened earlier. workbook_close writes the file and frees the book, hence it
  // comes before Open, and `fill` must not keep sheet or format pointers.
  xlsx::Workbook Make(const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill) {
    const auto file = folder_ / ("book" + std::to_string(count_++) + ".xlsx");
    lxw_workbook* book = workbook_new(file.string().c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "S");
    fill(book, sheet);
    // EXPECT because ASSERT returns without a value and cannot be used in a function that returns
    // a Workbook.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return xlsx::Workbook::Open(file);
  }
  SheetModel Model(xlsx::Workbook& book) { return ReadSheetModel(book.Documents(0), fonts_); }
  // Reads the model afresh on each call. The default context has no evaluate callback, so sheets
  // with conditional formulas need one passed in.
  std::vector<Page> Layout(xlsx::Workbook& book, SheetContext context = {}) {
    return LayoutModel(Model(book), context, fonts_);
  }

  // Belongs to the fixture while the opened workbooks are locals of the test bodies, so the folder
  // outlasts them.
  rimbalo::test::TempFolder folder_;
  FixedFonts fonts_;
  int count_ = 0;
};

// The writer counts columns and rows from 0 and the model from 1, so what is set at index 1 is
// read back at 2. A pixel is 0.75 pt.
TEST_F(SheetFixture, ColumnsAndRowsInPointsAsTheApplicationConvertsThem) {
  auto book = Make([](lxw_workbook*, lxw_worksheet* sheet) {
    // With a 7-pixel digit, 9.57 characters are 9.57 × 7 + 5 = 71.99, so 72 pixels or 54 pt; the 5
    // is the cell's inner margin. Stored as a width that includes it, 72 / 7 is cut down to a
    // whole 1/256.
    worksheet_set_column(sheet, 1, 1, 9.57, nullptr);  // stored as 10.28515625: 72 px
    worksheet_set_column(sheet, 2, 2, 2.0, nullptr);   // 19 px
    // The members are hidden, outline level and collapsed; only the first is set.
    lxw_row_col_options hidden = {1, 0, 0};
    worksheet_set_column_opt(sheet, 3, 3, 20, nullptr, &hidden);
    worksheet_set_row(sheet, 1, 30, nullptr);
    lxw_row_col_options hiddenRow = {1, 0, 0};
    worksheet_set_row_opt(sheet, 2, 20, nullptr, &hiddenRow);
    worksheet_write_string(sheet, 0, 0, "x", nullptr);
  });
  SheetModel model = Model(book);
  EXPECT_EQ(model.maxDigitWidth, 7);
  EXPECT_DOUBLE_EQ(model.ColumnWidth(1), 48);  // default 8 digits: 64 px
  EXPECT_DOUBLE_EQ(model.ColumnWidth(2), 54);
  EXPECT_DOUBLE_EQ(model.ColumnWidth(3), 14.25);
  EXPECT_TRUE(model.ColumnHidden(4));
  EXPECT_DOUBLE_EQ(model.RowHeight(1), 15);
  EXPECT_DOUBLE_EQ(model.RowHeight(2), 30);
  EXPECT_TRUE(model.RowHidden(3));
}

// A face drawn by a stand-in: widths as the office suite converts them (the stand-in's
// digit of 5.13 pt in whole twips, 102, then in whole 1/100 mm, 179), not in whole pixels.
TEST_F(SheetFixture, ColumnsOfAStandInFaceInTwipsFromItsUnhintedDigit) {
  // Same measures as FixedFonts; only the resolved name differs from the one asked for. That
  // difference alone makes the model switch from whole pixels to twips, as the last check on the
  // same workbook shows.
  class StandIn : public FixedFonts {
   public:
    std::string Resolve(std::string_view) const override { return "Stand-in"; }
  } standIn;
  auto book = Make([](lxw_workbook*, lxw_worksheet* sheet) {
    worksheet_set_column(sheet, 1, 1, 9.57, nullptr);  // stored as 10.28515625
    worksheet_set_column(sheet, 2, 2, 2.0, nullptr);   // stored as 2.7109375
    worksheet_write_string(sheet, 0, 0, "x", nullptr);
  });
  const SheetModel model = ReadSheetModel(book.Documents(0), standIn);
  // 8 × 179 = 1,432, plus 5 pixels (132.3 in 1/100 mm), gives 1,564; times 1440 / 2540 that is
  // 886.7, rounded to 887 twips, at 20 twips a point 44.35. Working in twips throughout would give
  // 8 × 102 + 75 = 891, so the detour through 1/100 mm matters.
  EXPECT_DOUBLE_EQ(model.ColumnWidth(1), 44.35);  // 8 digits and 5 pixels: 887 twips
  // 10.28515625 × 179 = 1,841.04, cut to 1,841, then 1,043.7 rounded to 1,044 twips. A stored
  // width already includes the margin, so no 5 pixels are added.
  EXPECT_DOUBLE_EQ(model.ColumnWidth(2), 52.2);   // 1,841 1/100 mm: 1,044 twips
  EXPECT_DOUBLE_EQ(model.ColumnWidth(3), 13.75);  // 485 1/100 mm: 275 twips
  // The template's own face keeps the application's whole pixels.
  EXPECT_DOUBLE_EQ(Model(book).ColumnWidth(2), 54);
}

// 20 columns of 48 pt make 960 pt: 51% is 489.6 and fits, 52% is 499.2 and does not. Columns of
// width 2 make 285 pt and would have room to grow, but fitting only shrinks, so they stay at 100.
// Width 30 makes 3,225 pt, where 15.3% is cut to 15.
TEST_F(SheetFixture, FitToPageTakesTheLargestWholePercentThatFits) {
  struct Case {
    double columnWidth;  // characters, 20 columns
    bool fit;
    // Used only when fit is false; the expected value is then the same number, unchanged by the
    // content's width.
    int scale;
    int expected;
  };
  // A4 portrait with 0.7" margins leaves 494.68 pt across; the width decides here.
  for (const Case& c : {Case{8.43, true, 100, 51}, Case{2, true, 100, 100},
                        Case{8.43, false, 85, 85}, Case{30, true, 100, 15}}) {
    auto book = Make([&](lxw_workbook*, lxw_worksheet* sheet) {
      worksheet_set_column(sheet, 0, 19, c.columnWidth, nullptr);
      // Text in the twentieth column makes the sheet's used area reach that far; widths alone put
      // nothing there to print.
      worksheet_write_string(sheet, 0, 19, "x", nullptr);
      if (c.fit)
        worksheet_fit_to_pages(sheet, 1, 1);
      else
        worksheet_set_print_scale(sheet, c.scale);
    });
    SheetModel model = Model(book);
    // Summed only for the failure message, to show which content width led to the wrong
    // percentage.
    double width = 0;
    for (int col = 1; col <= 20; ++col) width += model.ColumnWidth(col);
    SCOPED_TRACE(c.columnWidth);
    EXPECT_EQ(PrintScale(model), c.expected) << "content " << width << " pt";
  }
}

TEST_F(SheetFixture, TextAlignsRunsOverEmptyNeighboursAndStopsAtFilledOnes) {
  auto book = Make([](lxw_workbook* wb, lxw_worksheet* sheet) {
    lxw_format* right = workbook_add_format(wb);
    format_set_align(right, LXW_ALIGN_RIGHT);
    lxw_format* centre = workbook_add_format(wb);
    format_set_align(centre, LXW_ALIGN_CENTER);
    worksheet_write_string(sheet, 0, 0, "runs over into the next cells", nullptr);
    worksheet_write_string(sheet, 1, 0, "stopped by its neighbour", nullptr);
    worksheet_write_string(sheet, 1, 1, "B2", nullptr);
    worksheet_write_string(sheet, 2, 3, "leftwards from D3", right);
    worksheet_write_string(sheet, 3, 1, "c", centre);
    worksheet_write_number(sheet, 4, 0, 12, nullptr);
    worksheet_write_number(sheet, 5, 0, 1234567890123.0, nullptr);
  });
  auto pages = Layout(book);
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  const double left = 0.7 * 72;  // not centred: the sheet starts at the margin
  const double col = 48;         // 64 px columns
  // Gap between a cell's edge and its text, applied on the side the text is aligned to.
  const double pad = 1.5;

  const TextRun* runs = FindText(page, "runs over into the next cells");
  ASSERT_TRUE(runs);
  EXPECT_NEAR(runs->x, left + pad, 1e-6);
  const PushClip* clip = test::ClipOf(page, "runs over into the next cells");
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->rect.x, left, 1e-6);
  // 29 characters at 5.13 pt are about 149 pt, more than the 96 pt of A and B, so the clip must
  // take in C as well or the end of the text would be cut off.
  EXPECT_GT(clip->rect.width, 2 * col);  // over B and C at least

  const PushClip* stopped = test::ClipOf(page, "stopped by its neighbour");
  ASSERT_TRUE(stopped);
  // B2 is filled, so the clip ends at A's right edge, one column wide, although the text is
  // longer.
  EXPECT_NEAR(stopped->rect.width, col, 1e-6);

  const TextRun* leftwards = FindText(page, "leftwards from D3");
  ASSERT_TRUE(leftwards);
  const double width = fonts_.TextWidth(leftwards->font, "leftwards from D3");
  // A run's x is its left edge, so the width is added to reach the right one: D ends four columns
  // in, at 50.4 + 192, less the 1.5 of padding, 240.9 pt.
  EXPECT_NEAR(leftwards->x + width, left + 4 * col - pad, 1e-6);
  const PushClip* leftClip = test::ClipOf(page, "leftwards from D3");
  ASSERT_TRUE(leftClip);
  // Text aligned right overflows to the left, so the clip has to begin before D's own left edge,
  // three columns in.
  EXPECT_LT(leftClip->rect.x, left + 3 * col);

  const TextRun* centred = FindText(page, "c");
  ASSERT_TRUE(centred);
  // B lies between 48 and 96 pt from the margin, so its middle is 1.5 columns in; centred text
  // gets no padding term.
  EXPECT_NEAR(centred->x + fonts_.TextWidth(centred->font, "c") / 2, left + 1.5 * col, 1e-6);

  // Numbers right-aligned by default; too wide for the cell, a row of #.
  const TextRun* number = FindText(page, "12");
  ASSERT_TRUE(number);
  EXPECT_NEAR(number->x + fonts_.TextWidth(number->font, "12"), left + col - pad, 1e-6);
  bool hashes = false;
  for (const TextRun* run : test::Texts(page))
    if (run->utf8.find_first_not_of('#') == std::string::npos) hashes = true;
  EXPECT_TRUE(hashes);
}

TEST_F(SheetFixture, MergedTextCentresOverTheMergeAndWrapsInItsWidth) {
  auto book = Make([](lxw_workbook* wb, lxw_worksheet* sheet) {
    lxw_format* centre = workbook_add_format(wb);
    format_set_align(centre, LXW_ALIGN_CENTER);
    worksheet_merge_range(sheet, 0, 1, 0, 3, "merged", centre);
    lxw_format* wrap = workbook_add_format(wb);
    format_set_text_wrap(wrap);
    // Tall enough for the three lines of 11 pt below, so the row height does not limit the wrapped
    // text.
    worksheet_set_row(sheet, 2, 60, nullptr);
    worksheet_write_string(sheet, 2, 0, "one two three four", wrap);
  });
  auto pages = Layout(book);
  ASSERT_EQ(pages.size(), 1u);
  const TextRun* merged = FindText(pages[0], "merged");
  ASSERT_TRUE(merged);
  const double left = 0.7 * 72;
  // B1:D1 starts one column in and is three wide, so its middle lies 48 + 72 = 120 pt from the
  // margin; centring in B alone would give 72.
  EXPECT_NEAR(merged->x + fonts_.TextWidth(merged->font, "merged") / 2, left + 48 + 1.5 * 48, 1e-6);
  // 45 pt of room at 5.13 pt a character: 8 characters a line, broken at spaces.
  const TextRun* first = FindText(pages[0], "one two");
  // "one two" has 7 characters and fits in 8, but "three" would make 13. "three four" has 10, so
  // "four" gets a line of its own. The 45 pt are the column's 48 less 1.5 of padding on each side.
  const TextRun* second = FindText(pages[0], "three");
  const TextRun* third = FindText(pages[0], "four");
  ASSERT_TRUE(first && second && third);
  EXPECT_NEAR(second->baseline - first->baseline, 11, 1e-6);
  EXPECT_NEAR(third->baseline - second->baseline, 11, 1e-6);
  EXPECT_NEAR(first->x, second->x, 1e-9);
}

TEST_F(SheetFixture, BordersDrawEachStyleAndTheHeavierOfNeighboursWins) {
  // `lines` counts the strokes expected for one edge: a double border is two thin parallel lines,
  // the other styles are a single one.
  struct Case {
    lxw_format_borders style;
    double width;
    Dash dash;
    int lines;
  };
  const Case cases[] = {{LXW_BORDER_THIN, 0.75, Dash::Solid, 1},
                        {LXW_BORDER_MEDIUM, 1.5, Dash::Solid, 1},
                        {LXW_BORDER_THICK, 2.25, Dash::Solid, 1},
                        {LXW_BORDER_DASHED, 0.75, Dash::Dash, 1},
                        {LXW_BORDER_DOTTED, 0.75, Dash::SquareDot, 1},
                        {LXW_BORDER_HAIR, 0.35, Dash::SquareDot, 1},
                        {LXW_BORDER_DOUBLE, 0.5, Dash::Solid, 2},
                        {LXW_BORDER_MEDIUM_DASH_DOT, 1.5, Dash::DashDot, 1}};
  for (const Case& c : cases) {
    auto book = Make([&](lxw_workbook* wb, lxw_worksheet* sheet) {
      lxw_format* bottom = workbook_add_format(wb);
      format_set_bottom(bottom, c.style);
      format_set_bottom_color(bottom, 0x123456);
      // Gives the shared edge a second claim from the cell below, always in the lightest style, so
      // A1's bottom border has to win or tie.
      lxw_format* thinTop = workbook_add_format(wb);
      format_set_top(thinTop, LXW_BORDER_HAIR);
      worksheet_write_string(sheet, 0, 0, "a", bottom);
      worksheet_write_string(sheet, 1, 0, "b", thinTop);
      worksheet_fit_to_pages(sheet, 1, 1);
    });
    auto pages = Layout(book);
    ASSERT_EQ(pages.size(), 1u);
    // Collects the lines of the whole page: an edge drawn once for each of its two cells would
    // show up as one line too many.
    std::vector<const Polyline*> lines;
    for (const Item& item : pages[0].items)
      if (const auto* line = std::get_if<Polyline>(&item)) lines.push_back(line);
    SCOPED_TRACE(static_cast<int>(c.style));
    // The edge between A1 and A2 is drawn once, in the heavier style (hair only loses to
    // itself, where either gives the same line).
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    // Stroke widths shrink with the page, so the expected width is multiplied by the scale the
    // layout itself uses.
    const double scale = PrintScale(Model(book)) / 100.0;
    for (const Polyline* line : lines) {
      EXPECT_NEAR(line->stroke.width, c.width * scale, 1e-9);
      EXPECT_EQ(line->stroke.dash, c.dash);
      // The hair case compares the colour with itself and so leaves it open: both cells then claim
      // the edge in the same style, only one of them in 0x123456, and either may win.
      EXPECT_EQ(line->stroke.colour, c.style == LXW_BORDER_HAIR ? line->stroke.colour : 0x123456u);
      EXPECT_DOUBLE_EQ(line->points.front().y, line->points.back().y);
    }
  }
}

TEST_F(SheetFixture, ConditionalFormatHidesTheMonthsToCome) {
  // The rule hides cells by giving them the code ";;;", so the test has meaning only if that code
  // yields no pieces; otherwise it is skipped, not failed.
  if (!FormatValue(";;;", xlsx::CellValue::Number(1)).pieces.empty())
    GTEST_SKIP() << "number formats are not applied yet";
  auto book = Make([](lxw_workbook* wb, lxw_worksheet* sheet) {
    for (int month = 0; month < 6; ++month)
      worksheet_write_number(sheet, 0, month, 100 + month, nullptr);
    lxw_format* hidden = workbook_add_format(wb);
    format_set_num_format(hidden, ";;;");
    lxw_conditional_format rule = {};
    rule.type = LXW_CONDITIONAL_TYPE_FORMULA;
    // value_string is a char*, and a string literal does not convert to that without the cast.
    rule.value_string = const_cast<char*>("COLUMN(A1)>3");
    rule.format = hidden;
    worksheet_conditional_format_range(sheet, 0, 0, 0, 5, &rule);
  });
  SheetContext context;
  std::vector<std::string> asked;
  // Takes the place of a formula engine. The formula arrives as written for the anchor, the
  // range's first cell, and is not shifted; shifting its references by the distance from anchor to
  // cell is the callback's task.
  context.evaluate = [&](const std::string& formula, const std::string& anchor,
                         const std::string& cell) {
    EXPECT_EQ(formula, "COLUMN(A1)>3");
    EXPECT_EQ(anchor, "A1");
    asked.push_back(cell);
    // At D1 the reference A1 becomes D1, and COLUMN gives 4 > 3. Comparing the first letter with
    // 'C' says the same as long as columns have one letter, as A to F do.
    return xlsx::CellValue::Boolean(cell[0] > 'C');
  };
  auto pages = Layout(book, context);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(FindText(pages[0], "100"));
  EXPECT_TRUE(FindText(pages[0], "102"));
  EXPECT_FALSE(FindText(pages[0], "103"));
  EXPECT_FALSE(FindText(pages[0], "105"));
  // One question for each of the six cells, so the rule is neither skipped for a cell nor
  // evaluated twice.
  EXPECT_EQ(asked.size(), 6u);
}

TEST_F(SheetFixture, ConditionalFillAndFontColourApplyWhereTheRuleHolds) {
  auto book = Make([](lxw_workbook* wb, lxw_worksheet* sheet) {
    worksheet_write_string(sheet, 0, 0, "low", nullptr);
    worksheet_write_string(sheet, 1, 0, "high", nullptr);
    lxw_format* marked = workbook_add_format(wb);
    format_set_bg_color(marked, 0xFFC7CE);
    format_set_font_color(marked, 0x9C0006);
    lxw_conditional_format rule = {};
    rule.type = LXW_CONDITIONAL_TYPE_FORMULA;
    rule.value_string = const_cast<char*>("ROW(A1)=2");
    rule.format = marked;
    worksheet_conditional_format_range(sheet, 0, 0, 1, 0, &rule);
  });
  SheetContext context;
  context.evaluate = [](const std::string&, const std::string&, const std::string& cell) {
    // ROW(A1)=2 holds one row below the anchor, so only A2 gets the fill and the font colour.
    return xlsx::CellValue::Boolean(cell == "A2");
  };
  auto pages = Layout(book, context);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(FindText(pages[0], "high")->colour, 0x9C0006u);
  EXPECT_EQ(FindText(pages[0], "low")->colour, 0u);
  int fills = 0;
  for (const Item& item : pages[0].items)
    if (const auto* fill = std::get_if<FillRect>(&item)) {
      EXPECT_EQ(fill->colour, 0xFFC7CEu);
      // The top margin of 0.75 inch is 54 pt, and the first row's 15 pt put A2's upper edge at 69.
      EXPECT_NEAR(fill->rect.y, 0.75 * 72 + 15, 1e-6);
      ++fills;
    }
  // Also shows that A1, where the rule is false, gets no fill, not even a white one.
  EXPECT_EQ(fills, 1);
}

TEST_F(SheetFixture, CanDrawSheetNamesWhatItDoesNotDraw) {
  // A 1×1 PNG made with cairo for the image case.
  const auto png = folder_ / "dot.png";
  PageImage dot{1, 1, {0xFFFF0000}};
  // The file must exist before the cases run, since worksheet_insert_image opens it to read the
  // picture's type and size.
  WritePng(dot, png);
  struct Case {
    std::function<void(lxw_workbook*, lxw_worksheet*)> fill;
    std::string reason;
  };
  const Case cases[] = {
      {[&](lxw_workbook*, lxw_worksheet* sheet) {
         worksheet_write_string(sheet, 0, 0, "with a picture", nullptr);
         worksheet_insert_image(sheet, 2, 2, png.string().c_str());
       },
       "画像"},
      {[](lxw_workbook* wb, lxw_worksheet* sheet) {
         lxw_format* odd = workbook_add_format(wb);
         // The same code that IsSupportedFormat refuses; the expected reason quotes it, followed
         // by the explanation in brackets.
         format_set_num_format(odd, "[$-F800]dddd, mmmm dd, yyyy");
         worksheet_write_number(sheet, 0, 0, 45000, odd);
       },
       "表示形式「[$-F800]dddd, mmmm dd, yyyy」（システムの日付・時刻の形式 [$-F800]）"},
      {[](lxw_workbook* wb, lxw_worksheet* sheet) {
         lxw_format* turned = workbook_add_format(wb);
         format_set_rotation(turned, 90);
         worksheet_write_string(sheet, 0, 0, "up", turned);
       },
       "回転した文字・縦書きの文字"},
  };
  for (const Case& c : cases) {
    auto book = Make(c.fill);
    std::string why;
    EXPECT_FALSE(CanDrawSheet(book, 0, &why));
    // Compares only the beginning, so the message may go on, for instance to say where on the
    // sheet the obstacle was found.
    EXPECT_EQ(why.substr(0, c.reason.size()), c.reason);
  }
  auto plain = Make([](lxw_workbook*, lxw_worksheet* sheet) {
    worksheet_write_string(sheet, 0, 0, "plain", nullptr);
  });
  // Starts non-empty so that the last check shows a drawable sheet clears the string; a caller may
  // reuse one from an earlier refusal.
  std::string why = "unchanged";
  EXPECT_TRUE(CanDrawSheet(plain, 0, &why)) << why;
  EXPECT_EQ(why, "");
}

}  // namespace
}  // namespace rimbalo::render
