#include <gtest/gtest.h>

#include "xlsx/Formula.h"
#include "xlsx/SheetName.h"
#include "xlsx/Utf8.h"

namespace rimbalo::xlsx {
namespace {

TEST(FormulaTest, RenamesOnlyReferencesToTheSheet) {
  struct Case {
    std::string before, after;
  };
  // Renaming "Sheet1" (any case) to "売上高 (2)".
  const std::vector<Case> cases = {
      {"Sheet1!A1", "'売上高 (2)'!A1"},
      {"SUM(sheet1!$C$33:$N$33)", "SUM('売上高 (2)'!$C$33:$N$33)"},
      {"'Sheet1'!A1+Sheet10!A1", "'売上高 (2)'!A1+Sheet10!A1"},
      {"Sheet1:Sheet3!A1", "'売上高 (2):Sheet3'!A1"},
      {"\"Sheet1!A1\"&Sheet1!B2", "\"Sheet1!A1\"&'売上高 (2)'!B2"},  // text stays text
      {"[1]Sheet1!A1+Sheet1!A1", "[1]Sheet1!A1+'売上高 (2)'!A1"},    // another workbook's sheet
      {"'[1]Sheet1'!A1", "'[1]Sheet1'!A1"},
      {"(Sheet1!$A$1,Sheet1!$B$1)", "('売上高 (2)'!$A$1,'売上高 (2)'!$B$1)"},
      {"Sheet1(A1)+XSheet1!A1", "Sheet1(A1)+XSheet1!A1"},
      {"Table1[[#This Row],[Sheet1]]", "Table1[[#This Row],[Sheet1]]"},
  };
  for (const Case& c : cases) {
    std::string formula = c.before;
    RenameSheetRefs(formula, "sheet1", "売上高 (2)");
    EXPECT_EQ(formula, c.after) << c.before;
  }
  std::string quoted = "'O''Neil'!A1";
  EXPECT_TRUE(RenameSheetRefs(quoted, FoldCase("O'Neil"), "売上"));
  EXPECT_EQ(quoted, "'売上'!A1");
  std::string back = "'売上'!A1";
  RenameSheetRefs(back, FoldCase("売上"), "It's");
  EXPECT_EQ(back, "'It''s'!A1");
}

TEST(FormulaTest, QuotesNamesThatAreNotPlainIdentifiers) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Sheet1", "Sheet1"},     {"_data", "_data"}, {"売上高", "'売上高'"},
      {"Sheet 1", "'Sheet 1'"}, {"A1", "'A1'"},     {"xfd1048576", "'xfd1048576'"},
      {"R1C1", "'R1C1'"},       {"R", "'R'"},       {"TRUE", "'TRUE'"},
      {"2022", "'2022'"},       {"1st", "'1st'"},   {"a-b", "'a-b'"},
      {"It's", "'It''s'"},      {"ABCD1", "ABCD1"},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteSheetName(name), quoted) << name;
}

TEST(FormulaTest, FoldsCaseForNameComparison) {
  EXPECT_EQ(FoldCase("HiStOrY"), "history");
  EXPECT_EQ(FoldCase("ＡＢＣ"), "ａｂｃ");
  EXPECT_EQ(FoldCase("ÄÖÜ"), "äöü");
  EXPECT_EQ(FoldCase("売上高"), "売上高");
  EXPECT_EQ(Utf16Length("𠮷野家"), 4);  // a character outside the BMP counts twice
}

}  // namespace
}  // namespace rimbalo::xlsx
