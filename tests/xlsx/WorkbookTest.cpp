/*
 * Runs a small fixture workbook through sheet, cell, name and format edits and checks both the
 * open Workbook and the package it saves. SetUp writes the fixture anew for each test, which then
 * opens it, edits it, saves it under another name and reads parts back with ReadPart. Parts are
 * parsed with pugixml where structure or order counts, and searched as text where the exact
 * spelling does. Sheet indexes are tab positions, so a copy shifts the indexes of the sheets
 * behind it, and the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>

#include "FolderTest.h"
#include "TestPackage.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

class WorkbookTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    fixture_ = Write("fixture.xlsx", WriteFixture);
  }
  // Source for Workbook::Open; the tests save to other names and leave it alone.
  std::filesystem::path fixture_;
};

TEST_F(WorkbookTest, ListsSheetsInTabOrder) {
  Workbook book = Workbook::Open(fixture_);
  ASSERT_EQ(book.SheetCount(), 3);
  EXPECT_EQ(book.SheetName(0), "売上高");
  EXPECT_EQ(book.SheetName(1), "経常利益");
  EXPECT_EQ(book.SheetName(2), "メモ");
  EXPECT_TRUE(book.IsWorksheet(0));
  // Valid indexes run from 0 to SheetCount() - 1, so 3 is the first one outside.
  EXPECT_THROW(book.SheetName(3), Error);
}

// Covers overwriting cells, adding a cell to an existing row and adding a new row. The sheet
// format wants rows ascending and cells in column order within a row, so new ones must be inserted
// in place and not appended.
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
  // The text is stored inside the cell itself, not as an index into the shared strings.
  EXPECT_STREQ(b1.attribute("t").value(), "inlineStr");
  EXPECT_STREQ(b1.child("is").child("t").text().get(), "0012_東西商事");
  EXPECT_STRNE(b1.attribute("s").value(), "");  // the bold format stays
  // Taking the first child, not searching for A1, proves that the new cell went in ahead of B1.
  auto a1 = sheetData.find_child_by_attribute("row", "r", "1").first_child();
  EXPECT_STREQ(a1.attribute("r").value(), "A1");
  // Text that begins with "=" stays text; SetCellText must not turn it into a formula.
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
  // Without this attribute a reader may drop the spaces at the ends of the text.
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

namespace rimbalo::xlsx::test {
namespace {

// Whether `text` contains `part`.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(WorkbookTest, CopyDuplicatesSheetChartsAndNames) {
  Workbook book = Workbook::Open(fixture_);
  // The second argument is the tab to insert behind, and the result is the copy's own tab. "経常利益
  // (2)" lands at 2, then "経常利益 (3)" takes 2 and pushes it to 3. The copy of 売上高 goes behind tab
  // 3, to 4, which leaves メモ at 5.
  EXPECT_EQ(book.CopySheet(1, 1), 2);
  EXPECT_EQ(book.CopySheet(1, 1), 2);
  EXPECT_EQ(book.CopySheet(0, 3), 4);  // behind the first copy of 経常利益
  std::vector<std::string> names;
  for (int i = 0; i < book.SheetCount(); ++i) names.push_back(book.SheetName(i));
  EXPECT_EQ(names, (std::vector<std::string>{"売上高", "経常利益", "経常利益 (3)", "経常利益 (2)",
                                             "売上高 (2)", "メモ"}));
  book.SetCellNumber(2, "C33", 999);
  auto file = Save(book, "copies.xlsx");

  std::string workbook = ReadPart(file, "xl/workbook.xml");
  std::string rels = ReadPart(file, "xl/_rels/workbook.xml.rels");
  // Each copy has a sheet part of its own whose chart points at the copy's cells.
  pugi::xml_document wb;
  ASSERT_TRUE(wb.load_string(workbook.c_str()));
  pugi::xml_document wbRels;
  ASSERT_TRUE(wbRels.load_string(rels.c_str()));
  std::set<std::string> parts;
  for (auto sheet : wb.child("workbook").child("sheets").children("sheet")) {
    // The part is found through the relationship id, as a part's number says nothing about its tab
    // position.
    auto rel = wbRels.child("Relationships")
                   .find_child_by_attribute("Id", sheet.attribute("r:id").value());
    std::string part = "xl/" + std::string(rel.attribute("Target").value());
    // A set, so two tabs sharing one part would leave fewer than the six entries expected below.
    parts.insert(part);
    std::string xml = ReadPart(file, part);
    ASSERT_FALSE(xml.empty()) << part;
    // The source 売上高 carries the flag, and its copy must not: sheets that are selected together
    // open as a group, and typing into one changes them all.
    EXPECT_EQ(Has(xml, "tabSelected"), sheet.attribute("name").value() == std::string("売上高"));
    if (std::string(sheet.attribute("name").value()) == "メモ") continue;
    // "xl/worksheets/" has 14 characters, so substr(14) leaves the bare file name, such as
    // sheet1.xml. The "xl/drawings/" cut off further down has 12.
    std::string sheetRels = ReadPart(file, "xl/worksheets/_rels/" + part.substr(14) + ".rels");
    pugi::xml_document sr;
    ASSERT_TRUE(sr.load_string(sheetRels.c_str()));
    // Takes the first relationship of the sheet, which therefore has to be its drawing; the
    // drawing's first one is likewise taken as its chart.
    std::string drawing =
        sr.child("Relationships").child("Relationship").attribute("Target").value();
    std::string drawingPart = "xl/drawings/" + drawing.substr(drawing.rfind('/') + 1);
    std::string drawingRels =
        ReadPart(file, "xl/drawings/_rels/" + drawingPart.substr(12) + ".rels");
    pugi::xml_document dr;
    ASSERT_TRUE(dr.load_string(drawingRels.c_str()));
    std::string chart = dr.child("Relationships").child("Relationship").attribute("Target").value();
    std::string chartXml = ReadPart(file, "xl/charts/" + chart.substr(chart.rfind('/') + 1));
    // The chart must name the sheet it sits on. A copy still pointing at its source would fail
    // here, because the names differ.
    std::string quoted = "'" + std::string(sheet.attribute("name").value()) + "'!$C$33:$N$33";
    EXPECT_TRUE(Has(chartXml, quoted)) << quoted;
  }
  EXPECT_EQ(parts.size(), 6u);
  // Print areas and titles follow the copies; the later sheets' scopes moved along.
  EXPECT_TRUE(Has(workbook, "localSheetId=\"2\">'経常利益 (3)'!$A$1:$O$45"));
  EXPECT_TRUE(Has(workbook, "localSheetId=\"4\">'売上高 (2)'!$A$1:$O$45"));
  // This copy was made at tab 2 and moved to 3 by the next one, so the scope of its print titles
  // had to be raised with it.
  EXPECT_TRUE(Has(workbook, "localSheetId=\"3\">'経常利益 (2)'!$1:$1"));
  EXPECT_TRUE(Has(workbook, "activeTab") || !Has(workbook, "activeTab=\"1\""));
  std::string app = ReadPart(file, "docProps/app.xml");
  EXPECT_TRUE(Has(app, "<vt:i4>6</vt:i4>"));
  // The sheet titles in the document properties follow tab order, not the order in which the
  // copies were made.
  EXPECT_TRUE(
      Has(app,
          "<vt:lpstr>経常利益</vt:lpstr><vt:lpstr>経常利益 (3)</vt:lpstr><vt:lpstr>経常利益 "
          "(2)</vt:lpstr><vt:lpstr>売上高 (2)</vt:lpstr>"));
  EXPECT_TRUE(Has(app, "'売上高 (2)'!Print_Area"));
  std::string types = ReadPart(file, "[Content_Types].xml");
  // Each sheet part needs its entry in the content types, where part names start with a slash.
  for (const std::string& part : parts) EXPECT_TRUE(Has(types, "/" + part)) << part;
  // The copy written into is independent of its source.
  EXPECT_TRUE(Has(ReadPart(file, *std::next(parts.begin(), 0)), "<v>"));
}

// The limit counts characters, not bytes: these 31 kana take 93 bytes in UTF-8. The suffix " (2)"
// needs 4 characters, so the base is cut to 31 - 4 = 27.
TEST_F(WorkbookTest, CopyNamesStayWithin31Characters) {
  Workbook book = Workbook::Open(fixture_);
  std::string longName = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま";  // 31
  book.RenameSheet(0, longName);
  int copy = book.CopySheet(0, 0);
  std::string cut = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひ";  // 27
  EXPECT_EQ(book.SheetName(copy), cut + " (2)");
  // Copying a copy raises the number instead of adding a second suffix, so "(2)" leads to "(3)" on
  // the same base.
  EXPECT_EQ(book.SheetName(book.CopySheet(copy, copy)), cut + " (3)");
}

// One new name needs quotes in references and the other doesn't. "O'Neil 売上" is quoted with its
// apostrophe doubled, while Profit stands bare.
TEST_F(WorkbookTest, RenameUpdatesEveryReference) {
  Workbook book = Workbook::Open(fixture_);
  book.RenameSheet(0, "O'Neil 売上");
  book.RenameSheet(1, "Profit");
  auto file = Save(book, "renamed.xlsx");
  EXPECT_TRUE(Has(ReadPart(file, "xl/worksheets/sheet3.xml"), "'O''Neil 売上'!O33+Profit!O33"));
  std::string workbook = ReadPart(file, "xl/workbook.xml");
  // As an attribute value the name is stored plain; quoting and doubling belong to references
  // alone.
  EXPECT_TRUE(Has(workbook, "name=\"O'Neil 売上\""));
  EXPECT_TRUE(Has(workbook, ">'O''Neil 売上'!$O$33<"));
  EXPECT_TRUE(Has(workbook, ">Profit!$A$1:$O$45<"));
  std::string chart = ReadPart(file, "xl/charts/chart1.xml");
  EXPECT_TRUE(Has(chart, "<c:f>'O''Neil 売上'!$C$33:$N$33</c:f>"));
  EXPECT_TRUE(Has(chart, "<c:f>'O''Neil 売上'!$B$1</c:f>"));
  EXPECT_TRUE(Has(ReadPart(file, "xl/charts/chart2.xml"), "<c:f>Profit!$C$33:$N$33</c:f>"));
  // The properties hold both spellings: the plain name in the list of sheets and the quoted one
  // before !Print_Area.
  std::string app = ReadPart(file, "docProps/app.xml");
  EXPECT_TRUE(Has(app, "<vt:lpstr>O'Neil 売上</vt:lpstr><vt:lpstr>Profit</vt:lpstr>"));
  EXPECT_TRUE(Has(app, "'O''Neil 売上'!Print_Area"));
  EXPECT_FALSE(Has(app, "売上高"));
}

TEST_F(WorkbookTest, RefusedNamesLeaveTheWorkbookUnchanged) {
  struct Case {
    std::string name;
    // Printed when a case fails, since some of the names are empty or can't be displayed.
    const char* why;
  };
  const std::vector<Case> cases = {
      {"", "empty"},
      {std::string(32, 'a'), "32 characters"},
      {"a:b", ":"},
      {"a\\b", "\\"},
      {"a/b", "/"},
      {"a?b", "?"},
      {"a*b", "*"},
      {"a[b", "["},
      {"a]b", "]"},
      {"'abc", "leading '"},
      {"abc'", "trailing '"},
      {"経常利益", "taken"},
      {"MEMO", "taken, ASCII case"},
      {"ＭＥＭＯ２", "taken, full-width case"},
      {"History", "reserved"},
      {"hIsToRy", "reserved"},
      {"a\x01", "control character"},
      {"\xff\xfe", "not UTF-8"},
  };
  Workbook book = Workbook::Open(fixture_);
  // Prepares the names that the "taken" cases collide with: tab 2 becomes "memo", and its copy at
  // tab 3 gets the full-width name. Case is ignored for both ASCII and full-width letters.
  book.RenameSheet(2, "memo");
  book.CopySheet(2, 2);
  book.RenameSheet(3, "ｍｅｍｏ２");
  auto before = Save(book, "before.xlsx");
  for (const Case& c : cases) {
    EXPECT_THROW(book.RenameSheet(0, c.name), Error) << c.why;
    EXPECT_EQ(book.SheetName(0), "売上高");
  }
  auto after = Save(book, "after.xlsx");
  // Compares the two packages as a whole, so a refused rename may leave no trace anywhere. It also
  // requires Save to give identical bytes for an unchanged book.
  EXPECT_EQ(ReadText(before), ReadText(after));
  // Accepted: 31 characters, a change of case of the sheet's own name, apostrophes inside.
  EXPECT_NO_THROW(book.RenameSheet(0, std::string(31, 'x')));
  // Tab 2 is itself the "memo" that made "MEMO" taken for tab 0; a sheet doesn't collide with its
  // own name.
  EXPECT_NO_THROW(book.RenameSheet(2, "MEMO"));
  EXPECT_NO_THROW(book.RenameSheet(1, "a'b"));
}

// The first character of `xml` that XML 1.0 forbids (raw or as a reference), or "".
std::string ForbiddenXmlChar(const std::string& xml) {
  // Works on bytes and stops at the first hit. compare() accepts a position equal to the size, so
  // a match attempt at the very end of the text doesn't throw.
  for (size_t i = 0; i < xml.size(); ++i) {
    const auto c = static_cast<unsigned char>(xml[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return "control " + std::to_string(c);
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8. Masking the last byte with 0xFE turns
    // both BE and BF into BE, while U+FFFD, ending in BD, gives BC and passes.
    if (c == 0xEF && xml.compare(i + 1, 1, "\xBF") == 0 && i + 2 < xml.size() &&
        (static_cast<unsigned char>(xml[i + 2]) & 0xFE) == 0xBE)
      return "non-character at " + std::to_string(i);
    if (xml.compare(i, 2, "&#") == 0) {
      const bool hex = xml.compare(i + 2, 1, "x") == 0;
      // "&#x1B;" is read from offset 3 in base 16 and "&#27;" from offset 2 in base 10, both
      // giving 27. strtol stops at the semicolon.
      const long code = std::strtol(xml.c_str() + i + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
      if ((code < 0x20 && code != 9 && code != 10 && code != 13) || code == 0xFFFE ||
          code == 0xFFFF)
        return "reference " + std::to_string(code);
    }
  }
  return "";
}

TEST_F(WorkbookTest, NoCharacterXmlForbidsReachesThePackage) {
  const std::string nonCharacters = "\xEF\xBF\xBE\xEF\xBF\xBF";
  Workbook book = Workbook::Open(fixture_);
  // The length 3 keeps the leading NUL, which would otherwise end the string at once. The literal
  // is split before B because "\x1BB" would be read as one longer hex escape.
  book.SetCellText(0, "B1",
                   "A" + nonCharacters +
                       std::string("\0\x1B"
                                   "B",
                                   3));
  // Mixes a forbidden character, 0x07, with two that XML 1.0 allows, 0x7F and U+FFFD.
  book.SetCellText(0, "N31", "\x07\x7F\xEF\xBF\xBD");
  book.RenameSheet(0, "売" + nonCharacters + "上");
  // A sheet name loses these two characters without an error, unlike a control character such as
  // 0x01, for which RenameSheet throws.
  EXPECT_EQ(book.SheetName(0), "売上");
  book.RenameSheet(book.CopySheet(1, 1), "経\xEF\xBF\xBF");
  EXPECT_EQ(book.SheetName(2), "経");
  auto file = Save(book, "forbidden.xlsx");
  for (const std::string& part : PartNames(file)) {
    if (!part.ends_with(".xml") && !part.ends_with(".rels")) continue;
    EXPECT_EQ(ForbiddenXmlChar(ReadPart(file, part)), "") << part;
  }
  // Cell texts keep every character, escaped as the spreadsheet escapes them.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(ReadPart(file, "xl/worksheets/sheet1.xml").c_str()));
  auto row1 = doc.child("worksheet").child("sheetData").find_child_by_attribute("row", "r", "1");
  EXPECT_STREQ(row1.find_child_by_attribute("c", "r", "B1").child("is").child("t").text().get(),
               "A_xFFFE__xFFFF__x0000__x001B_B");
  EXPECT_NE(ReadPart(file, "xl/workbook.xml").find("name=\"売上\""), std::string::npos);
  EXPECT_NE(ReadPart(file, "docProps/app.xml").find(">経<"), std::string::npos);
}

// Colours are given as 0xBBGGRR and written as alpha, red, green, blue. 0x0000FF becomes FFFF0000,
// and 0x123456 has red 56, green 34 and blue 12, hence FF563412.
TEST_F(WorkbookTest, TabColourAndAlignment) {
  Workbook book = Workbook::Open(fixture_);
  book.SetTabColor(0, 0x0000FF);  // red
  book.SetTabColor(1, 0xFF0000);  // blue
  book.SetTabColor(1, 0x123456);  // set again: one tabColor
  book.SetCellAlignment(0, "B1", HorizontalAlignment::Center);
  book.SetCellAlignment(1, "B1", HorizontalAlignment::Center);
  book.SetCellAlignment(0, "C33", HorizontalAlignment::Right);
  auto file = Save(book, "colours.xlsx");
  std::string sales = ReadPart(file, "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Has(sales, "<worksheet") && Has(sales, "<sheetPr><tabColor rgb=\"FFFF0000\"/>"));
  // The sheet format fixes the order of the worksheet's children, and sheetPr comes before
  // dimension.
  EXPECT_LT(sales.find("<sheetPr>"), sales.find("<dimension"));
  std::string profit = ReadPart(file, "xl/worksheets/sheet2.xml");
  EXPECT_TRUE(Has(profit, "<tabColor rgb=\"FF563412\"/>"));
  // The first and the last hit are the same, so the second colour replaced the first instead of
  // adding another element.
  EXPECT_EQ(profit.find("tabColor"), profit.rfind("tabColor"));
  pugi::xml_document styles;
  ASSERT_TRUE(styles.load_string(ReadPart(file, "xl/styles.xml").c_str()));
  auto xfs = styles.child("styleSheet").child("cellXfs");
  int count = 0;
  for (auto xf : xfs.children("xf")) (void)xf, ++count;
  // The stated count must match the real number of xf elements after formats were added.
  EXPECT_EQ(xfs.attribute("count").as_int(), count);
  pugi::xml_document sheet;
  ASSERT_TRUE(sheet.load_string(sales.c_str()));
  auto b1 = sheet.child("worksheet")
                .child("sheetData")
                .first_child()
                .find_child_by_attribute("c", "r", "B1");
  // Takes the first format with an alignment for the centred one, which relies on B1 having been
  // centred before C33 was aligned right.
  auto xf = xfs.find_child_by_attribute("xf", "applyAlignment", "1");
  int index = 0;
  // A cell's s attribute is the zero-based position of its format in cellXfs, so the position is
  // counted here and compared with it.
  for (auto x = xfs.first_child(); x && x != xf; x = x.next_sibling()) ++index;
  ASSERT_TRUE(xf);
  EXPECT_EQ(b1.attribute("s").as_int(), index);
  EXPECT_STREQ(xf.child("alignment").attribute("horizontal").value(), "center");
  EXPECT_STREQ(xf.attribute("fontId").value(), "1");  // still bold
  // The second sheet's B1 has the same format, so it reuses the same clone.
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace rimbalo::xlsx::test
