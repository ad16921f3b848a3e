/*
 * Checks how one company's row becomes cells on a sheet, and two helpers: the reading of figures
 * from text and the report of a failed spreadsheet call. FillCompanySheet writes the label first,
 * then the header when the arrangement asks for one, then three rows of twelve figures. The fake
 * logs each call, so the tests can compare the exact sequence or make a chosen call fail and see
 * which cells were written before it. The call numbers used for that shift whenever a cell is
 * added or the order changes.
 */
#include "generate/NumberText.h"
#include "generate/SheetFilling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/generate/OpenedTemplate.h"
#include "tests/generate/TestTable.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"

namespace rimbalo::test {
namespace {

// One column per month, so index 0 is the first month of the period and not necessarily January.
const char* const kColumns[] = {"C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"};

// The context is built from the members above it and refers to them, so a test may change settings
// after construction and still have the next call see the change.
struct FillingFixture {
  OpenedTemplate opened;
  RecordingMessages messages;
  RecordingProgress progress;
  CompanyTable table = MakeTable({{"0012", "東西商事"}});
  GenerationSettings settings;
  GenerationContext context{table, settings, messages, progress, {}, {}, {}};

  std::unique_ptr<Worksheet> Sheet(int index) { return opened.sheets->Item(index); }
  // Sheets->Item counts from 1 while the fake's list counts from 0. Both helpers take the 1-based
  // index, so Sheet(2) and Cells(2) mean the same sheet.
  const FakeSheet& Cells(int index) const { return opened.state.Sheet(index - 1); }
};

TEST(FillCompanySheet, WritesLabelHeaderAndFiguresCellByCellInOrder) {
  FillingFixture f;
  f.settings.Houhou = Arrangement::PerCompany;
  f.settings.NowText = "2022年11月現在";
  f.settings.FirstMon = 4;
  auto sheet = f.Sheet(2);
  // Fetching the sheet is logged too, so the log is emptied again to leave only the calls of the
  // fill.
  f.opened.state.log.clear();

  EXPECT_TRUE(FillCompanySheet(*sheet, 0, FigureKind::OrdinaryProfit, f.context));

  std::vector<std::string> expected = {
      "Worksheet.Range B1 B1",
      "Range.Value2 B1 \"0012_東西商事\"",
      "Range.HorizontalAlignment B1 -4152",
      "Worksheet.Range N31 N31",
      "Range.Value2 N31 \"2022年11月現在\"",
  };
  const int months[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3};
  for (int m = 0; m < 12; ++m) {
    const std::string cell = std::string(kColumns[m]) + "32";
    expected.push_back("Worksheet.Range " + cell + " " + cell);
    expected.push_back("Range.Value2 " + cell + " " + std::to_string(months[m]));
  }
  // Ordinary profit: current period from columns 38..49, then 50..61, then 62..73.
  const int rows[] = {33, 34, 42};
  for (int p = 0; p < 3; ++p) {
    for (int m = 0; m < 12; ++m) {
      const std::string cell = kColumns[m] + std::to_string(rows[p]);
      expected.push_back("Worksheet.Range " + cell + " " + cell);
      // The test table holds each column's own number as its figure, so the value tells where it
      // was read. For p = 1 and m = 0 that is 38 + 12 = 50 in C34; for p = 2 and m = 11 it is 73
      // in N42.
      expected.push_back("Range.Value2 " + cell + " " + std::to_string(38 + 12 * p + m));
    }
  }
  EXPECT_EQ(f.opened.state.log, expected);
  EXPECT_TRUE(f.messages.shown.empty());
}

TEST(FillCompanySheet, SalesFiguresComeFromTheFirstThirtySixColumns) {
  FillingFixture f;
  f.settings.Houhou = Arrangement::AllByCompany;
  FillCompanySheet(*f.Sheet(1), 0, FigureKind::Sales, f.context);
  const FakeSheet& cells = f.Cells(1);
  // Sales start at column 2, so the three rows hold 2 to 13, 14 to 25 and 26 to 37.
  EXPECT_EQ(cells.cells.at("C33"), "2");
  EXPECT_EQ(cells.cells.at("N33"), "13");
  EXPECT_EQ(cells.cells.at("C34"), "14");
  EXPECT_EQ(cells.cells.at("C42"), "26");
  EXPECT_EQ(cells.cells.at("N42"), "37");
  EXPECT_EQ(cells.cells.count("C35"), 0u);
}

TEST(FillCompanySheet, HeaderOnlyWhenEachCompanyHasItsOwnWorkbook) {
  for (Arrangement houhou :
       {Arrangement::PerCompany, Arrangement::AllByCompany, Arrangement::AllByKind}) {
    SCOPED_TRACE(ChoiceIndex(houhou));
    FillingFixture f;
    f.settings.Houhou = houhou;
    FillCompanySheet(*f.Sheet(1), 0, FigureKind::Sales, f.context);
    const FakeSheet& cells = f.Cells(1);
    const bool ownWorkbook = houhou == Arrangement::PerCompany;
    EXPECT_EQ(cells.cells.count("N31"), ownWorkbook ? 1u : 0u);
    EXPECT_EQ(cells.cells.count("C32"), ownWorkbook ? 1u : 0u);
    // The sum is the label, then N31 with the twelve months, then 3 × 12 figures: 50 cells with a
    // header and 37 without. The exact size also catches a stray cell that the counts above would
    // miss.
    EXPECT_EQ(cells.cells.size(), ownWorkbook ? 1u + 13u + 36u : 1u + 36u);
  }
}

TEST(FillCompanySheet, AlignsTheLabelByNamePosition) {
  // The numbers are Excel's constants for left, centre and right. The last two cases are outside
  // the enumeration and must fall back to right alignment, so a bad stored setting still yields a
  // usable value.
  const struct {
    NamePosition namePos;
    int alignment;
  } cases[] = {{NamePosition::Left, -4131},
               {NamePosition::Centre, -4108},
               {NamePosition::Right, -4152},
               {static_cast<NamePosition>(7), -4152},
               {static_cast<NamePosition>(-1), -4152}};
  for (const auto& c : cases) {
    FillingFixture f;
    f.settings.NamePos = c.namePos;
    FillCompanySheet(*f.Sheet(1), 0, FigureKind::Sales, f.context);
    EXPECT_EQ(f.Cells(1).alignments.at("B1"), c.alignment) << ChoiceIndex(c.namePos);
  }
}

// The months wrap after 12: with a first month of 4 the tenth column, L, holds 1, and with 12 the
// wrap comes right after the first column.
TEST(WriteSheetHeader, MonthRowStartsAtTheFirstMonth) {
  const struct {
    int firstMon;
    std::vector<int> months;
  } cases[] = {
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {4, {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3}},
      {12, {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    FillingFixture f;
    f.settings.FirstMon = c.firstMon;
    EXPECT_TRUE(WriteSheetHeader(*f.Sheet(1), f.context));
    for (int m = 0; m < 12; ++m) {
      EXPECT_EQ(f.Cells(1).cells.at(std::string(kColumns[m]) + "32"), std::to_string(c.months[m]))
          << "first month " << c.firstMon << ", column " << kColumns[m];
    }
  }
}

TEST(FillCompanySheet, FailureHalfwayKeepsWrittenCellsAndReportsOnce) {
  FillingFixture f;
  // This arrangement writes no header, so the figures follow the label directly; with a header,
  // call 7 would fall in the month row.
  f.settings.Houhou = Arrangement::AllByCompany;
  // Value2 call 1 is B1; calls 2..6 are C33..G33; call 7 (H33) fails.
  f.opened.state.FailAt("Range.Value2", 7);
  EXPECT_FALSE(FillCompanySheet(*f.Sheet(1), 0, FigureKind::Sales, f.context));
  ASSERT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.messages.shown[0].text, "Range.Value2 に失敗しました (7)");
  EXPECT_EQ(f.messages.shown[0].style, MessageStyle::Error);
  const FakeSheet& cells = f.Cells(1);
  EXPECT_EQ(cells.cells.count("G33"), 1u);
  EXPECT_EQ(cells.cells.count("H33"), 0u);
  EXPECT_EQ(cells.cells.count("C34"), 0u);
}

TEST(FillCompanySheet, FailedHeaderDoesNotStopTheFigures) {
  FillingFixture f;
  f.settings.Houhou = Arrangement::PerCompany;
  // Call 1 is the label, so call 2 is the first header cell. The failure abandons the rest of the
  // header, hence no C32, but is told once and leaves both the figures and the result intact.
  f.opened.state.FailAt("Range.Value2", 2);  // N31
  EXPECT_TRUE(FillCompanySheet(*f.Sheet(1), 0, FigureKind::Sales, f.context));
  EXPECT_EQ(f.messages.shown.size(), 1u);
  EXPECT_EQ(f.Cells(1).cells.count("C32"), 0u);
  EXPECT_EQ(f.Cells(1).cells.count("N42"), 1u);
}

TEST(TextToNumber, ReadsAWholeFigureOrTheLeadingNumber) {
  // A comma counts as a separator only where the grouping is right: "1,250" is 1250, but "1,25"
  // stops at the comma and gives 1. An incomplete exponent is dropped, so "3e+" is 3, and a value
  // too large for a double gives 0. The last literal is split so that its 5 is not taken into the
  // hex escape before it.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1250", 1250},
      {"-35.5", -35.5},
      {"", 0},
      {"1,250", 1250},  // figures come as the file has them: separators read here
      {"1,25", 1},
      {"１，２５０", 1250},
      {"−７", -7},
      {"  +7", 7},
      {"\t\n42abc", 42},
      {"1e3", 1000},
      {"2.5E-1", 0.25},
      {"3e", 3},
      {"3e+", 3},
      {"3ex", 3},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"-", 0},
      {".", 0},
      {"+", 0},
      {"e5", 0},
      {"inf", 0},
      {"-infinity", 0},
      {"nan", 0},
      {"0x1A", 0},
      {"abc", 0},
      {"12 34", 12},
      {"１２", 12},
      {"1e999", 0},
      {"-0", 0},
      {"007", 7},
      {"1.5e2.5", 150},
      {"\xe3\x80\x80"
       "5",
       5},
  };
  for (const auto& c : cases) {
    const double value = TextToNumber(c.text);
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    // Negative zero compares equal to 0, so the check above cannot see it; the sign bit is tested
    // separately.
    EXPECT_FALSE(std::signbit(value) && value == 0) << '"' << c.text << '"';
  }
}

TEST(ReportAutomationError, CutsTheDescriptionAt511BytesOnACharacterBoundary) {
  std::string kana;
  for (int i = 0; i < 171; ++i) kana += "あ";  // 513 bytes
  // Each あ takes 3 bytes, so a cut at 511 would split the 171st; the text ends at 170 × 3 = 510
  // instead. With an x in front the boundary falls exactly on 1 + 510 = 511.
  const struct {
    std::string description;
    std::string shown;
  } cases[] = {
      {"保存できません", "保存できません"},
      {std::string(511, 'x'), std::string(511, 'x')},
      {std::string(600, 'x'), std::string(511, 'x')},
      {kana, kana.substr(0, 510)},
      {"x" + kana, ("x" + kana).substr(0, 511)},
  };
  for (const auto& c : cases) {
    RecordingMessages messages;
    ReportAutomationError(messages, AutomationError(c.description));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.shown);
    EXPECT_EQ(messages.shown[0].style, MessageStyle::Error);
  }
}

}  // namespace
}  // namespace rimbalo::test
