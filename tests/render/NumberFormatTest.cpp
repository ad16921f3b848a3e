/*
 * Runs number formatting over tables of format codes and compares the result with fixed strings. A
 * row's code and value go through FormatValue, which gives an ordered list of pieces and an
 * optional colour. The first table reads the pieces through Text() and, for dates that cannot be
 * shown, through the single repeated '#'; the second checks the list itself, since Text() leaves
 * padding and fill out. IsSupportedFormat is held to the same codes, so the check made before
 * drawing and the drawing itself agree. The last test formats from eight threads at once, mixing
 * codes they share with codes used once.
 */
#include "render/NumberFormat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using rimbalo::render::BuiltInFormatCode;
using rimbalo::render::FormatGeneralNumber;
using rimbalo::render::FormattedValue;
using rimbalo::render::FormatValue;
using rimbalo::render::IsSupportedFormat;
using rimbalo::render::Rgb;
using rimbalo::render::TextPiece;
using rimbalo::xlsx::CellValue;

namespace {

// Colours here are 0xRRGGBB, red in the high byte, so [Red] in a code must give exactly this
// number.
constexpr Rgb kRed = 0xFF0000;
constexpr Rgb kBlue = 0x0000FF;
// Has bits set above the 24 of an RGB value, so it cannot equal a colour that a row expects; an
// empty optional and a real black (0) stay distinct.
constexpr Rgb kNone = 0xFFFFFFFF;            // no colour of the format's own
// A marker compared as text, not output: a row holding it takes the branch that checks for one
// fill piece instead of comparing Text().
constexpr const char* kHashes = "<hashes>";  // the cell filled with '#', as for a negative date

// One row of kCases. The two last members have defaults, and because colour comes before date1904,
// a row in the 1904 system has to write kNone out to reach the flag.
struct Case {
  const char* code;
  CellValue value;
  const char* text;
  Rgb colour = kNone;
  bool date1904 = false;
};

CellValue N(double v) {
  return CellValue::Number(v);
}
CellValue T(const char* s) {
  return CellValue::Text(s);
}

// Where LibreOffice shows something else, the comment says what; the text here is the
// spreadsheet application's.
const Case kCases[] = {
    // General: at most 11 characters, scientific when that keeps more digits.
    {"General", N(0), "0"},
    {"General", N(-0.0), "0"},
    {"General", N(1234.5), "1234.5"},
    {"General", N(-1234.5), "-1234.5"},
    {"General", N(1.0 / 3), "0.333333333"},
    {"General", N(2.0 / 3), "0.666666667"},
    {"General", N(-100.0 / 3), "-33.33333333"},
    {"General", N(0.1 + 0.2), "0.3"},
    {"General", N(12345678901), "12345678901"},
    {"General", N(123456789012), "1.23457E+11"},  // LibreOffice: every digit in a wide cell
    {"General", N(1234567890.5), "1234567891"},
    {"General", N(99999999999.6), "1E+11"},
    {"General", N(0.0001234567), "0.000123457"},
    {"General", N(0.0000123456789), "1.23457E-05"},
    {"General", N(0.000000001), "0.000000001"},
    {"General", N(0.0000000015), "1.5E-09"},
    {"General", N(1e100), "1E+100"},
    {"General", N(-2.5e-300), "-2.5E-300"},
    {"general", N(7), "7"},
    {"", N(7), "7"},
    {"General;-General", N(-5), "-5"},
    {"\"¥\"General", N(12), "¥12"},
    {"G/標準\"円\"", N(12), "12円"},
    // Rounding half away from zero on the 15 significant digits shown.
    {"0", N(0.5), "1"},
    {"0", N(2.5), "3"},
    {"0", N(-2.5), "-3"},
    {"0", N(-0.4), "-0"},  // LibreOffice: 0
    {"0.00", N(2.675), "2.68"},
    {"0.00", N(0.125), "0.13"},
    {"0.00", N(1.005), "1.01"},
    {"0.00", N(-0.001), "-0.00"},  // LibreOffice: 0.00
    {"0.00", N(12345678901234567.0), "12345678901234600.00"},
    {"0.0", N(9.96), "10.0"},
    {"0.0", N(0.096), "0.1"},
    // Digits, thousands, scaling, decimals.
    {"#,##0", N(1234567), "1,234,567"},
    {"#,##0", N(0), "0"},
    {"#,##0", N(-1234.5), "-1,235"},
    {"#,##0", N(999.5), "1,000"},
    {"#,##0.00", N(1234.567), "1,234.57"},
    {"#,##0,", N(1234567), "1,235"},
    {"0.0,,", N(12345678), "12.3"},
    {"0,\" K\"", N(12345), "12 K"},
    {"#,###", N(0), ""},
    {"#.00", N(0.5), ".50"},
    {"#.##", N(5), "5."},
    {"0.0#", N(1.5), "1.5"},
    {"0.0#", N(1.25), "1.25"},
    {"000,000", N(12), "000,012"},
    {"00-00", N(12345), "123-45"},
    {"0%", N(0.5), "50%"},
    {"0.0%", N(0.0005), "0.1%"},
    {"0.00E+00", N(12345), "1.23E+04"},
    {"0.00E+00", N(0), "0.00E+00"},
    {"0.00E+00", N(0.00012345), "1.23E-04"},
    {"0.00E+00", N(9.999), "1.00E+01"},
    {"0.0E-0", N(12345), "1.2E4"},
    {"##0.0E+0", N(12345), "12.3E+3"},
    {"##0.0E+0", N(123456), "123.5E+3"},
    {"##0.0E+0", N(0.0012345), "1.2E-3"},
    // The template's codes, literals and sections.
    {"#,##0;[Red]\"▲\"#,##0", N(1234), "1,234"},
    {"#,##0;[Red]\"▲\"#,##0", N(-1234.5), "▲1,235", kRed},
    {"#,##0;[Red]\"▲\"#,##0", N(0), "0"},
    {"0.0%;[Red]\"▲\"0.0%", N(0.1234), "12.3%"},
    {"0.0%;[Red]\"▲\"0.0%", N(-0.05), "▲5.0%", kRed},
    {"0\"月\"", N(4), "4月"},
    {"0\"月\"", N(-1), "-1月"},
    {";;;", N(5), ""},
    {";;;", T("abc"), ""},
    {"0;(0)", N(-5), "(5)"},
    {"0;0;\"zero\"", N(0), "zero"},
    {"0;0;\"zero\"", N(-0.001), "0"},
    {"0.0;(0.0)", N(0), "0.0"},
    {"0;;", N(-5), ""},
    {"\\x0", N(5), "x5"},
    {"\"$\"0", N(-5), "-$5"},
    {"[Blue]\"a\"", N(-5), "a", kBlue},
    {"[$¥-411]#,##0", N(1500), "¥1,500"},
    {"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", N(0), "-"},
    {"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", N(-1234), "-1,234"},
    {"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", T("x"), "x"},
    // Colours.
    {"[Color10]0", N(5), "5", 0x008000},
    {"[Green]0", N(5), "5", 0x00FF00},
    {"[赤]0", N(5), "5", kRed},
    {"[color3]0", N(5), "5", kRed},
    // Conditions (as LibreOffice shows them).
    {"[>=100]0;0", N(-5), "5"},
    {"[<0]0;0", N(-5), "5"},
    {"[<=-10]\"a\"0;\"b\"0", N(-50), "-a50"},
    {"[<=-10]\"a\"0;\"b\"0", N(-5), "b5"},
    {"[>=100]\"a\"0;\"b\"0;\"c\"0", N(-5), "b5"},
    {"[>=100]\"a\"0;\"b\"0;\"c\"0", N(5), "c5"},
    {"[>=100]\"a\"0;\"b\"0;\"c\"0", N(500), "a500"},
    {"[Red][<=100]0;[Blue][>100]0", N(50), "50", kRed},
    {"[Red][<=100]0;[Blue][>100]0", N(150), "150", kBlue},
    // Fractions.
    {"# ?/?", N(0.5), " 1/2"},
    {"# ?/?", N(1.75), "1 3/4"},
    {"# ?/?", N(-1.5), "-1 1/2"},
    {"# ?/?", N(3), "3 "},
    {"# ?/?", N(0), "0 "},
    {"# ?\?/??", N(3.14159), "3 14/99"},
    {"?/?", N(1.5), "3/2"},
    {"?/?", N(0), "0/1"},
    {"# ?/8", N(2.99), "3 "},
    {"# ?/8", N(2.3), "2 2/8"},
    {"0 ?/?", N(0.5), "0 1/2"},
    // Text, booleans, errors.
    {"0;-0;0;\"<\"@\">\"", T("abc"), "<abc>"},
    {"@", T("abc"), "abc"},
    {"0", T("abc"), "abc"},
    {"[Red]@", T("abc"), "abc", kRed},
    {"\"a\"@", N(5), "5"},
    {"0;@", N(-5), "-5"},
    {"0.00", CellValue::Boolean(true), "TRUE"},
    {"0.00", CellValue::Error("#N/A"), "#N/A"},
    {"0.00", CellValue::Empty(), ""},
    // Dates in the 1900 system, with its 29 February 1900.
    {"yyyy/m/d", N(45000), "2023/3/15"},
    {"yyyy/m/d", N(59), "1900/2/28"},
    {"yyyy/m/d", N(60), "1900/2/29"},  // LibreOffice: 1900/2/28
    {"yyyy/m/d", N(61), "1900/3/1"},
    {"yyyy/m/d", N(0), "1900/1/0"},
    {"yyyy/m/d", N(2958465), "9999/12/31"},
    {"yyyy/m/d", N(2958466), kHashes},
    {"yyyy/m/d", N(-1), kHashes},  // LibreOffice: 1899/12/29
    {"yyyy/mm/dd hh:mm:ss", N(45000.5), "2023/03/15 12:00:00"},
    {"yyyy/mm/dd hh:mm:ss", N(45000.99999999), "2023/03/16 00:00:00"},
    {"yy", N(45000), "23"},
    {"d-mmm-yy", N(45000), "15-Mar-23"},
    {"mmmm dddd ddd mmmmm", N(45000), "March Wednesday Wed M"},
    {"dddd", N(1), "Sunday"},
    {"dddd", N(61), "Thursday"},
    {"yyyy/m/d", N(0), "1904/1/1", kNone, true},
    {"yyyy/m/d aaa", N(45000 - 1462), "2023/3/15 水", kNone, true},
    // Times: rounded to the second (LibreOffice drops the part of a second: 12:00).
    {"h:mm", N(0.50069), "12:01"},
    {"h:mm:ss", N(0.5000069), "12:00:01"},
    {"h:mm AM/PM", N(0), "12:00 AM"},
    {"h:mm AM/PM", N(0.75), "6:00 PM"},
    {"hh:mm A/P", N(0.75), "06:00 P"},
    {"am/pm h", N(0.7), "pm 4"},  // LibreOffice (Japanese): 午後 4
    {"[$-411]h:mm AM/PM", N(0.75), "6:00 午後"},
    {"[h]:mm:ss", N(1.5), "36:00:00"},
    {"[mm]:ss", N(0.05), "72:00"},
    {"[ss]", N(0.01), "864"},
    {"mm:ss.0", N(0.000123), "00:10.6"},
    {"mm:ss", N(0.5 + 90.0 / 86400), "01:30"},
    {"h\"時\"mm\"分\"", N(0.5), "12時00分"},
    {"[h]:mm", N(-0.5), kHashes},
    // The Japanese era and weekdays.
    {"[$-411]ggge\"年\"m\"月\"d\"日\"", N(43586), "令和1年5月1日"},
    {"[$-411]ggge\"年\"m\"月\"d\"日\"", N(43585), "平成31年4月30日"},
    {"[$-411]ggge\"年\"", N(32515), "昭和64年"},
    {"[$-411]ggge\"年\"", N(32516), "平成1年"},
    {"[$-411]ggge\"年\"", N(9855), "大正15年"},
    {"[$-411]ggge\"年\"", N(9856), "昭和1年"},
    {"[$-411]ggge\"年\"", N(4594), "明治45年"},
    {"[$-411]ggge\"年\"", N(4595), "大正1年"},
    {"[$-411]ge.m.d", N(45000), "R5.3.15"},
    {"[$-ja-JP]gge", N(45000), "令5"},
    {"gggee", N(45000), "令和05"},
    {"yyyy/m/d aaa", N(45000), "2023/3/15 水"},
    {"aaaa", N(45000), "水曜日"},
    {"aaa", N(1), "日"},
};

// Labels a failed row. std::to_string prints six decimals, so a value like 0.0000000015 reads as
// 0.000000 and only the code and the expected text tell such rows apart.
std::string Describe(const Case& c) {
  std::string value = c.value.IsNumber() ? std::to_string(c.value.number) : c.value.text;
  return std::string("code '") + c.code + "' value " + value + (c.date1904 ? " (1904)" : "");
}

// Rounding rows such as 2.675 under "0.00" give 2.68 although the nearest double lies just below
// 2.675: rounding starts from the 15 significant digits, not from the binary value. Times round
// likewise to the second: 0.50069 of a day is 43,259.6 s, shown as 43,260 s, or 12:01.
TEST(NumberFormat, ShowsValuesAsTheSpreadsheetDoes) {
  for (const Case& c : kCases) {
    // The flag moves the day count's origin by 1462: 45000 - 1462 = 43538 in the 1904 system gives
    // the same 2023/3/15 as 45000 in the 1900 one.
    FormattedValue shown = FormatValue(c.code, c.value, c.date1904);
    // Wrapped in std::string so that the characters are compared; == on two const char* would
    // compare addresses.
    if (std::string(c.text) == kHashes) {
      // ASSERT rather than EXPECT because pieces[0] is read next. A failure here leaves the whole
      // test, so the rows after it are not run.
      ASSERT_EQ(shown.pieces.size(), 1u) << Describe(c);
      // The third member marks a fill, the same shape that "0*-" gives for its '-': one character
      // to repeat across the cell, with the count left to whoever knows the width.
      EXPECT_EQ(shown.pieces[0], (TextPiece{"#", false, true})) << Describe(c);
    } else {
      EXPECT_EQ(shown.Text(), c.text) << Describe(c);
    }
    // Rows without an expected colour are checked too: a section that wrongly sets one fails
    // against kNone, as the positive section of the ▲ codes would if it took the [Red] of the
    // negative one.
    EXPECT_EQ(shown.colour.value_or(kNone), c.colour) << Describe(c);
    // Depends on the value, not on the code: text under "0" is not numeric, while a negative date
    // shown as # still is.
    EXPECT_EQ(shown.numeric, c.value.IsNumber()) << Describe(c);
    EXPECT_TRUE(IsSupportedFormat(c.code)) << Describe(c);
  }
}

TEST(NumberFormat, PaddingAndFillArePiecesOfTheirOwn) {
  struct PieceCase {
    const char* code;
    double value;
    std::vector<TextPiece> pieces;
  };
  // In the last case the code has one section, so -5 gets a minus of its own, and it comes before
  // the padding of "_(". In "0_);(0)" the second section supplies the brackets and no minus is
  // added.
  const PieceCase cases[] = {
      {"0_)", 5, {{"5"}, {")", true}}},
      {"0_);(0)", -5, {{"(5)"}}},
      {"0*-", 5, {{"5"}, {"-", false, true}}},
      {"_(* #,##0_)", 1234, {{"(", true}, {" ", false, true}, {"1,234"}, {")", true}}},
      {"0.0?", 1.5, {{"1.5"}, {"0", true}}},
      {"??0", 5, {{"00", true}, {"5"}}},
      {"# ?/?", 3, {{"3 "}, {"0/0", true}}},
      {"_(0_)", -5, {{"-"}, {"(", true}, {"5"}, {")", true}}},
  };
  for (const PieceCase& c : cases)
    EXPECT_EQ(FormatValue(c.code, CellValue::Number(c.value)).pieces, c.pieces) << c.code;
}

// The second argument is the room in characters. 123456789 has nine digits, so with 8 it turns
// scientific and keeps the two decimals that fill them: "1.23E+08".
TEST(NumberFormat, GeneralNarrowsToTheRoomGiven) {
  EXPECT_EQ(FormatGeneralNumber(123456789, 8), "1.23E+08");
  EXPECT_EQ(FormatGeneralNumber(1.0 / 3, 5), "0.333");
  EXPECT_EQ(FormatGeneralNumber(1234.5678, 6), "1234.6");
  // The minus is not counted: six characters of room still give "1234.6", and the sign makes it
  // seven.
  EXPECT_EQ(FormatGeneralNumber(-1234.5678, 6), "-1234.6");
  EXPECT_EQ(FormatGeneralNumber(123456, 5), "1E+05");
  // "1E+05" is the shortest form and takes five characters, so four leave nothing to show and the
  // result is empty rather than cut off. Callers have to handle the empty string.
  EXPECT_EQ(FormatGeneralNumber(123456, 4), "");
}

TEST(NumberFormat, BuiltInCodesAreTheJapaneseSystemsAndShown) {
  EXPECT_EQ(BuiltInFormatCode(0), "General");
  EXPECT_EQ(BuiltInFormatCode(3), "#,##0");
  EXPECT_EQ(BuiltInFormatCode(14), "yyyy/m/d");
  EXPECT_EQ(BuiltInFormatCode(22), "yyyy/m/d h:mm");
  EXPECT_EQ(BuiltInFormatCode(31), "yyyy\"年\"m\"月\"d\"日\"");
  EXPECT_EQ(BuiltInFormatCode(57), "[$-411]ge.m.d");
  EXPECT_EQ(BuiltInFormatCode(58), "[$-411]ggge\"年\"m\"月\"d\"日\"");
  EXPECT_EQ(BuiltInFormatCode(47), "mm:ss.0");
  EXPECT_EQ(BuiltInFormatCode(49), "@");
  // An id without a built-in code gives nullopt, not "General", so a caller can tell the two
  // apart.
  EXPECT_EQ(BuiltInFormatCode(23), std::nullopt);
  EXPECT_EQ(BuiltInFormatCode(59), std::nullopt);
  EXPECT_EQ(BuiltInFormatCode(164), std::nullopt);
  // Walks the ids below 164 and skips those without a code, so a code added to the built-in table
  // is checked here against IsSupportedFormat with no change to the test.
  for (int id = 0; id < 164; ++id) {
    std::optional<std::string> code = BuiltInFormatCode(id);
    std::string why;
    if (code) {
      EXPECT_TRUE(IsSupportedFormat(*code, &why)) << id << ": " << why;
    }
  }
  EXPECT_EQ(FormatValue(*BuiltInFormatCode(14), CellValue::Number(45000)).Text(), "2023/3/15");
  EXPECT_EQ(FormatValue(*BuiltInFormatCode(58), CellValue::Number(45000)).Text(), "令和5年3月15日");
  // The minus follows the ¥ here, whereas "\"$\"0" in the table above puts it in front (-$5): the
  // position comes from the code's negative section, not from a general rule.
  EXPECT_EQ(FormatValue(*BuiltInFormatCode(6), CellValue::Number(-1500)).Text(), "¥-1,500");
}

// Several of these differ little from accepted codes. "[Red][<=100]0;[Blue][>100]0" covers all
// numbers, but "[>=100]0;[<=-100]0" has no section for 50, and "[>=100]0.00" has none for what
// fails its condition.
TEST(NumberFormat, RefusesWhatItDoesNotShow) {
  const char* refused[] = {
      "[DBNum1]0",
      "[DBNum3][$-411]0",
      "[$-F800]dddd, mmmm dd, yyyy",
      "[$-F400]h:mm:ss AM/PM",
      "[$-x-sysdate]dddd",
      "[$-30411]ggge",
      "[$-411]mmmm",
      "[$-407]mmmm",
      "0;0;0;@;0",
      "[Color99]0",
      "[Purple]0",
      "0 bbbb",
      "yyyy 0",
      "[<0]0;0;[=0]0",
      "[>=100]0;[<=-100]0",
      "[>=100]0.00",
  };
  for (const char* code : refused) {
    // Declared inside the loop so that a reason left from the previous code cannot satisfy the
    // check that one was given.
    std::string why;
    EXPECT_FALSE(IsSupportedFormat(code, &why)) << code;
    EXPECT_FALSE(why.empty()) << code;
  }
  // Still shown as well as it can be, so a caller that draws anyway gets digits.
  EXPECT_EQ(FormatValue("[DBNum1]0", CellValue::Number(12)).Text(), "12");
}

// The four shared codes are read over and over while each round brings in a new one, so lookups of
// known codes overlap with first uses of others.
TEST(NumberFormat, SameCodeFromManyThreads) {
  const char* codes[] = {"#,##0;[Red]\"▲\"#,##0", "0.0%", "[$-411]ggge\"年\"", "0\"月\""};
  // Atomic because eight threads may raise it at once; the threads only count, and the one
  // assertion runs after they have ended.
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is copied because the loop changes it while the thread runs; codes and wrong are taken by
    // reference and live until after the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // A code of its own per round, so parsing and storing race with reading.
        std::string unique = "0\"" + std::to_string(t * 100000 + i) + "\"";
        // For t = 3 and i = 7 the code is 0"300007", and the value 1 shows as 1300007. substr(2,
        // size - 3) drops the 0 and both quotes. With i below 2000 the numbers of two threads
        // never meet, so a result taken from another thread's code is noticed.
        if (FormatValue(unique, CellValue::Number(1)).Text() !=
            "1" + unique.substr(2, unique.size() - 3))
          ++wrong;
        // -1234 leaves at least one piece under each of the four codes; the era code cannot show a
        // negative date and gives the '#' fill, which is why pieces are tested and not Text().
        if (FormatValue(codes[i % 4], CellValue::Number(-1234)).pieces.empty()) ++wrong;
      }
    });
  }
  // Must come before wrong is read and before the vector goes: destroying a std::thread that is
  // still joinable ends the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
