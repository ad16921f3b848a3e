/*
 * Checks the text rewriting that follows a rename of a sheet, table or table column, and the
 * quoting and case folding of names it relies on. Rename cases are before/after pairs: each
 * formula is copied, rewritten in place and compared whole, so a stray change elsewhere in it
 * fails too. Old names go in case-folded and unescaped; new names go in plain and come out quoted
 * or escaped as the formula needs.
 */
#include <gtest/gtest.h>

#include "base/Utf8Text.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/Formula.h"
#include "xlsx/SheetName.h"

namespace rimbalo::xlsx {
namespace {

// A match must be the whole sheet name, so Sheet10 and XSheet1 stay, as do a call Sheet1(A1) and a
// table column named Sheet1. In a range of sheets one pair of quotes encloses both names.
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
  // Inside quotes a doubled apostrophe stands for one, so 'O''Neil' has to be read as O'Neil
  // before it can match.
  std::string quoted = "'O''Neil'!A1";
  EXPECT_TRUE(RenameSheetRefs(quoted, FoldCase("O'Neil"), "売上"));
  EXPECT_EQ(quoted, "'売上'!A1");
  std::string back = "'売上'!A1";
  RenameSheetRefs(back, FoldCase("売上"), "It's");
  EXPECT_EQ(back, "'It''s'!A1");
}

// A bare Sales counts as the table, but before "!" it is a sheet, before "(" a function, and after
// "[1]!" or "Book.xlsx!" another workbook's name.
TEST(FormulaTest, RenamesTablesInStructuredReferences) {
  struct Case {
    std::string before, after;
  };
  // Renaming table "Sales" (any case) to "Sales_2".
  const std::vector<Case> cases = {
      {"SUM(Sales[Amount])", "SUM(Sales_2[Amount])"},
      {"sales[[#This Row],[Amount]]*2", "Sales_2[[#This Row],[Amount]]*2"},
      {"SUM(Sales[[#This Row],[A]:[C]])", "SUM(Sales_2[[#This Row],[A]:[C]])"},
      {"COUNTA(Sales)+ROWS(Sales[#All])", "COUNTA(Sales_2)+ROWS(Sales_2[#All])"},
      {"Sales[@Amount]+Sales[@[Unit price]]", "Sales_2[@Amount]+Sales_2[@[Unit price]]"},
      {"Sales[Col'[1']]+SalesTax[x]", "Sales_2[Col'[1']]+SalesTax[x]"},
      {"\"Sales[Amount]\"&Sales[Amount]", "\"Sales[Amount]\"&Sales_2[Amount]"},
      {"[1]!Sales[Amount]+Book.xlsx!Sales", "[1]!Sales[Amount]+Book.xlsx!Sales"},
      {"Sales!A1+'Sales'!A2+Sales(1)", "Sales!A1+'Sales'!A2+Sales(1)"},
      {"Codes[Code]", "Codes[Code]"},
  };
  for (const Case& c : cases) {
    std::string formula = c.before;
    RenameTableRefs(formula, {{"sales", "Sales_2"}});
    EXPECT_EQ(formula, c.after) << c.before;
  }
  // A sheet prefix after a column name with escaped brackets is still found.
  std::string mixed = "Sales[Col']x]+Sheet1!A1";
  // The apostrophe here escapes the bracket; read as an opening quote, it would swallow Sheet1.
  EXPECT_TRUE(RenameSheetRefs(mixed, "sheet1", "売上"));
  EXPECT_EQ(mixed, "Sales[Col']x]+'売上'!A1");
}

// "#" is special inside a column specifier, so the new name is written as Menge '#1. The same
// column name under another table stays.
TEST(FormulaTest, RenamesTableColumnsInStructuredReferences) {
  struct Case {
    std::string before, after;
  };
  // Renaming column "Amount" of table "Sales" to "Menge #1".
  const std::vector<Case> cases = {
      {"SUM(Sales[Amount])", "SUM(Sales[Menge '#1])"},
      {"Sales[[#This Row],[amount]]*2", "Sales[[#This Row],[Menge '#1]]*2"},
      {"SUM(Sales[[#Data],[Item]:[Amount]])", "SUM(Sales[[#Data],[Item]:[Menge '#1]])"},
      {"Sales[@Amount]+Sales[@[Amount]]", "Sales[@Menge '#1]+Sales[@[Menge '#1]]"},
      {"Other[Amount]+Sales[Amounts]+Sales", "Other[Amount]+Sales[Amounts]+Sales"},
      {"Sales[#Totals]", "Sales[#Totals]"},
  };
  for (const Case& c : cases) {
    std::string formula = c.before;
    RenameTableColumnRefs(formula, "sales", "amount", "Menge #1");
    EXPECT_EQ(formula, c.after) << c.before;
  }
}

// Names readable as a cell, such as xfd1048576 in the last column XFD, need quotes; ABCD1 lies
// beyond it and does not.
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
  // 2 + 1 + 1 code units.
  EXPECT_EQ(Utf16Length("𠮷野家"), 4);  // a character outside the BMP counts twice
}

}  // namespace
}  // namespace rimbalo::xlsx
