#include <gtest/gtest.h>

#include "TestPackage.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

// Fills one sheet as a run does: label, as-of text, months and 36 figures from `base`.
void Fill(Workbook& book, int sheet, const std::string& label, double base) {
  book.SetCellText(sheet, "B1", label);
  book.SetCellAlignment(sheet, "B1", HorizontalAlignment::Center);
  book.SetCellText(sheet, "N31", "2022年11月現在");
  const int rows[] = {33, 34, 42};
  for (int m = 0; m < 12; ++m) {
    std::string column(1, static_cast<char>('C' + m));
    book.SetCellNumber(sheet, column + "32", (m + 3) % 12 + 1);
    for (int p = 0; p < 3; ++p)
      book.SetCellNumber(sheet, column + std::to_string(rows[p]), base * (p + 1) + m);
  }
}

// Makes a two-company workbook from `file`: copies, names, fills and colours both kinds.
std::filesystem::path TwoCompanies(const std::filesystem::path& file,
                                   const std::filesystem::path& out) {
  Workbook book = Workbook::Open(file);
  book.CopySheet(1, 1);
  book.CopySheet(0, 1);
  const char* names[] = {"A社(売)", "A社(経)", "B社 '2'(売)", "B社 '2'(経)"};
  for (int i = 0; i < 4; ++i) {
    book.RenameSheet(i, names[i]);
    Fill(book, i, std::string("000") + std::to_string(i) + "_会社", 1000.0 * (i + 1));
    book.SetTabColor(i, i % 2 ? 0xFF0000 : 0x0000FF);
  }
  book.SaveAs(out);
  return out;
}

// The CSV LibreOffice wrote for `sheet` of `stem`, or empty.
std::string Csv(const std::filesystem::path& folder, const std::string& stem,
                const std::string& sheet) {
  return ReadText(folder / (stem + "-" + sheet + ".csv"));
}

TEST(LibreOffice, ShowsWrittenValuesRecomputedTotalsAndTabNames) {
  auto folder = TempFolder("lo-values");
  auto fixture = folder / "fixture.xlsx";
  WriteFixture(fixture);
  std::vector<std::filesystem::path> files = {TwoCompanies(fixture, folder / "fixture-out.xlsx")};
  auto tmpl = TemplateFile();
  if (!tmpl.empty()) {
    files.push_back(TwoCompanies(tmpl, folder / "template-out.xlsx"));
    // The same template as LibreOffice writes it: other part names, styles and chart XML.
    auto resaved = TempFolder("lo-values-resaved");
    ASSERT_TRUE(LibreOfficeConvert({tmpl}, resaved, "xlsx:Calc MS Excel 2007 XML"));
    files.push_back(TwoCompanies(resaved / "Org.xlsx", folder / "resaved-out.xlsx"));
  }
  auto csv = TempFolder("lo-values-csv");
  ASSERT_TRUE(LibreOfficeConvert(files, csv,
                                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                                 "false,false,-1"));
  for (const auto& file : files) {
    std::string stem = file.stem().string();
    SCOPED_TRACE(stem);
    std::string third = Csv(csv, stem, "B社 '2'(売)");
    ASSERT_FALSE(third.empty());
    EXPECT_NE(third.find("0002_会社"), std::string::npos);
    EXPECT_NE(third.find("2022年11月現在"), std::string::npos);
    EXPECT_NE(third.find("3000,3001,3002"), std::string::npos);
    EXPECT_NE(Csv(csv, stem, "B社 '2'(経)").find("0003_会社"), std::string::npos);
    EXPECT_NE(Csv(csv, stem, "A社(経)").find("2000,2001,2002"), std::string::npos);
    // The template's total column is recomputed from the written figures.
    if (stem != "fixture-out") {
      EXPECT_NE(third.find("3011,36066"), std::string::npos) << third;
    }
  }
  // The fixture's totals and the cross-sheet sum are computed from the written figures.
  std::string first = Csv(csv, "fixture-out", "A社(売)");
  EXPECT_NE(first.find("1000,1001,1002,1003,1004,1005,1006,1007,1008,1009,1010,1011,12066"),
            std::string::npos)
      << first;
  EXPECT_NE(Csv(csv, "fixture-out", "メモ").find(std::to_string(12066 + 24066)), std::string::npos);
}

}  // namespace
}  // namespace rimbalo::xlsx::test

namespace rimbalo::xlsx::test {
namespace {

// A copy of a sheet with a table computes from its own table once LibreOffice recalculates:
// a value written into the copy's table reaches the copy's totals, calculated column and
// names, and not the original's.
TEST(LibreOffice, CopiedTableComputesFromTheCopy) {
  auto folder = TempFolder("lo-tables");
  WriteUserTemplate(folder / "user.xlsx");
  Workbook book = Workbook::Open(folder / "user.xlsx");
  int copy = book.CopySheet(0, 0);
  book.RenameSheet(0, "Original");
  book.RenameSheet(copy, "Copy");
  book.SetCellNumber(copy, "B2", 1000);
  book.SetCellText(copy, "B1", "Menge");  // a header: the column and its references follow
  book.SaveAs(folder / "tables.xlsx");
  auto csv = TempFolder("lo-tables-csv");
  ASSERT_TRUE(LibreOfficeConvert({folder / "tables.xlsx"}, csv,
                                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                                 "false,false,-1"));
  std::string copied = Csv(csv, "tables", "Copy");
  std::string original = Csv(csv, "tables", "Original");
  // Row 1: Item, the new header, Double, -, SUM of the amounts; row 2 the doubled amount.
  EXPECT_NE(copied.find("Item,Menge,Double,,1050"), std::string::npos) << copied;
  EXPECT_NE(copied.find("a,1000,2000"), std::string::npos) << copied;
  EXPECT_NE(copied.find("Total,1050,2100"), std::string::npos) << copied;
  EXPECT_NE(original.find("Item,Amount,Double,,60"), std::string::npos) << original;
  EXPECT_NE(original.find("Total,60,120"), std::string::npos) << original;
  // Lists reads the original's table.
  EXPECT_NE(Csv(csv, "tables", "Lists").find("kg,60"), std::string::npos);
}

}  // namespace
}  // namespace rimbalo::xlsx::test
