#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "TestPackage.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

class WorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fixture_ = folder_ / "fixture.xlsx";
    WriteFixture(fixture_);
  }
  // Saves `book` as `name` in the test's folder, checks the package and returns its path.
  std::filesystem::path Save(Workbook& book, const std::string& name) {
    auto file = folder_ / name;
    book.SaveAs(file);
    EXPECT_EQ(CheckPackage(file), "") << name;
    return file;
  }
  std::filesystem::path folder_;
  std::filesystem::path fixture_;
};

TEST_F(WorkbookTest, ListsSheetsInTabOrder) {
  Workbook book = Workbook::Open(fixture_);
  ASSERT_EQ(book.SheetCount(), 3);
  EXPECT_EQ(book.SheetName(0), "売上高");
  EXPECT_EQ(book.SheetName(1), "経常利益");
  EXPECT_EQ(book.SheetName(2), "メモ");
  EXPECT_TRUE(book.IsWorksheet(0));
  EXPECT_THROW(book.SheetName(3), Error);
}

TEST_F(WorkbookTest, WritesCellsKeepingStyleAndOrder) {
  Workbook book = Workbook::Open(fixture_);
  book.SetCellText(0, "B1", "0012_東西商事");
  book.SetCellNumber(0, "C33", 1250);
  book.SetCellNumber(0, "D33", -35.5);
  book.SetCellText(0, "A1", "=SUM(1,2)");  // new cell before B1 in row 1
  book.SetCellNumber(0, "Z40", 7);         // new row between 34 and 42
  book.SetCellText(0, "C34", " two  spaces ");
  auto file = Save(book, "cells.xlsx");
  pugi::xml_document doc;
  std::string xml = ReadPart(file, "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  auto sheetData = doc.child("worksheet").child("sheetData");
  auto b1 =
      sheetData.find_child_by_attribute("row", "r", "1").find_child_by_attribute("c", "r", "B1");
  EXPECT_STREQ(b1.attribute("t").value(), "inlineStr");
  EXPECT_STREQ(b1.child("is").child("t").text().get(), "0012_東西商事");
  EXPECT_STRNE(b1.attribute("s").value(), "");  // the bold format stays
  auto a1 = sheetData.find_child_by_attribute("row", "r", "1").first_child();
  EXPECT_STREQ(a1.attribute("r").value(), "A1");
  EXPECT_FALSE(a1.child("f"));
  auto row33 = sheetData.find_child_by_attribute("row", "r", "33");
  EXPECT_STREQ(row33.find_child_by_attribute("c", "r", "C33").child_value("v"), "1250");
  EXPECT_STREQ(row33.find_child_by_attribute("c", "r", "D33").child_value("v"), "-35.5");
  // The total's cached result is gone so that readers compute it again.
  auto o33 = row33.find_child_by_attribute("c", "r", "O33");
  EXPECT_TRUE(o33.child("f"));
  EXPECT_FALSE(o33.child("v"));
  std::vector<int> rows;
  for (auto row : sheetData.children("row")) rows.push_back(row.attribute("r").as_int());
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_TRUE(sheetData.find_child_by_attribute("row", "r", "40"));
  auto c34 =
      sheetData.find_child_by_attribute("row", "r", "34").find_child_by_attribute("c", "r", "C34");
  EXPECT_STREQ(c34.child("is").child("t").attribute("xml:space").value(), "preserve");
  EXPECT_STREQ(c34.child("is").child("t").text().get(), " two  spaces ");
  // Full calculation on load, and the other sheets' cached totals that depend on it dropped.
  EXPECT_NE(ReadPart(file, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
  EXPECT_EQ(ReadPart(file, "xl/worksheets/sheet3.xml").find("<v>1452</v>"), std::string::npos);
  // The chart draws the written row from the cells.
  EXPECT_EQ(ReadPart(file, "xl/charts/chart1.xml").find("numCache"), std::string::npos);
}

}  // namespace
}  // namespace rimbalo::xlsx::test
