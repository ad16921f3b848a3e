/*
 * Edits a freshly written user template through Workbook, saves it under another name and inspects
 * the raw parts of the result. SetUp writes the template before each test; from there control runs
 * through Workbook::Open, then copies, renames or cell writes, then Save, then ReadPart. Sheets
 * are addressed by tab position from zero, 0 for Data and 1 for Lists until a copy is inserted.
 * Part names such as sheet3.xml follow the order of creation instead, so the two numberings differ
 * after a copy.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "FolderTest.h"
#include "TestPackage.h"
#include "xlsx/Workbook.h"

// Users' own templates: tables, drawing links, newer markup and legacy drawings through copy,
// rename and cell writes.

namespace rimbalo::xlsx::test {
namespace {

// A plain byte search, so each check also fixes attribute order, quoting and spacing. ReadPart
// gives "" for a missing part, on which a negated check passes; pair it with a positive check on
// the same text.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class UserTemplateTest : public FolderTest {
 protected:
  void SetUp() override {
    // The override replaces the base version, so that one has to be called by hand, before
    // anything is written.
    FolderTest::SetUp();
    template_ = Write("user.xlsx", WriteUserTemplate);
  }
  // Results are saved under other names, so this file stays untouched and can serve as the
  // reference for byte comparisons.
  std::filesystem::path template_;
};

// A table name may occur once in a workbook, so the copy needs a table of its own, and whatever in
// the copy used Sales must move to Sales_2. Otherwise the copied sheet would go on calculating
// from the original's rows.
TEST_F(UserTemplateTest, CopyComputesFromItsOwnTables) {
  Workbook book = Workbook::Open(template_);
  ASSERT_EQ(book.CopySheet(0, 0), 1);
  EXPECT_EQ(book.SheetName(1), "Data (2)");
  auto file = Save(book, "copy.xlsx");
  // The copy sits at tab 1 but gets the next free part number: sheet1 and sheet2 are taken, as are
  // table1 and table2 below.
  std::string copy = ReadPart(file, "xl/worksheets/sheet3.xml");
  EXPECT_TRUE(Has(copy, "<f>SUM(Sales_2[Amount])</f>")) << copy;
  EXPECT_TRUE(Has(copy, "<f>Sales_2[[#This Row],[Amount]]*2</f>"));
  EXPECT_TRUE(Has(copy, "<f>SUBTOTAL(109,Sales_2[Double])</f>"));
  EXPECT_TRUE(Has(copy, "<f>'Data (2)'!E1+Lists!B2</f>"));  // its own cells, Lists as it was
  // "Sales[" doesn't match inside "Sales_2[", so a hit here would be a reference left on the
  // original's table.
  EXPECT_FALSE(Has(copy, "Sales["));
  std::string table = ReadPart(file, "xl/tables/table3.xml");
  EXPECT_TRUE(Has(table, "name=\"Sales_2\" displayName=\"Sales_2\""));
  EXPECT_TRUE(Has(
      table, "<calculatedColumnFormula>Sales_2[[#This Row],[Amount]]*2</calculatedColumnFormula>"));
  std::string workbook = ReadPart(file, "xl/workbook.xml");
  // localSheetId is a tab position: 0 is Data and 1 the copy, each with its own version of the
  // scoped name.
  EXPECT_TRUE(Has(workbook, "localSheetId=\"0\">MAX(Sales[Amount])<"));
  EXPECT_TRUE(Has(workbook, "localSheetId=\"1\">MAX(Sales_2[Amount])<"));
  // The original, and the other sheet's references to the original's table, stay as they were.
  EXPECT_EQ(ReadPart(file, "xl/worksheets/sheet1.xml"),
            ReadPart(template_, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(ReadPart(file, "xl/worksheets/sheet2.xml"),
            ReadPart(template_, "xl/worksheets/sheet2.xml"));
  EXPECT_EQ(ReadPart(file, "xl/tables/table1.xml"), ReadPart(template_, "xl/tables/table1.xml"));
}

// A table column's name must equal the text of its header cell, so a write to a header has to
// reach the table part, the cell and every formula using the column. B1 is written before C1 on
// purpose: "PRICE" then collides with "Price" and becomes "PRICE2".
TEST_F(UserTemplateTest, HeaderCellsKeepTheirColumnNames) {
  Workbook book = Workbook::Open(template_);
  book.SetCellText(0, "B1", "Price");
  book.SetCellText(0, "C1", "PRICE");  // taken (case ignored): numbered as the spreadsheet does
  book.SetCellNumber(0, "A1", 4);      // a header holds text
  book.SetCellText(0, "B2", "Price");  // a data cell: no column changes
  book.SetCellText(1, "D1", "");       // an empty header takes the default name
  auto file = Save(book, "headers.xlsx");
  std::string table = ReadPart(file, "xl/tables/table1.xml");
  EXPECT_TRUE(Has(table, "name=\"4\""));
  EXPECT_TRUE(Has(table, "name=\"Price\""));
  EXPECT_TRUE(Has(table, "name=\"PRICE2\""));
  EXPECT_TRUE(Has(table, "Sales[[#This Row],[Price]]*2"));
  EXPECT_TRUE(Has(ReadPart(file, "xl/tables/table2.xml"), "name=\"Column1\""));
  pugi::xml_document sheet;
  ASSERT_TRUE(sheet.load_string(ReadPart(file, "xl/worksheets/sheet1.xml").c_str()));
  // Searches all descendants of sheetData for the cell with reference r. With no match it returns
  // a null node, whose texts read as "", so the comparison fails without a crash.
  auto cell = [&](const char* r) {
    return sheet.child("worksheet").child("sheetData").find_node([&](pugi::xml_node n) {
      return std::string(n.name()) == "c" && std::string(n.attribute("r").value()) == r;
    });
  };
  // The number 4 was written, yet the cell holds the inline string "4", matching the column name.
  EXPECT_STREQ(cell("A1").child("is").child("t").text().get(), "4");
  EXPECT_STREQ(cell("C1").child("is").child("t").text().get(), "PRICE2");
  EXPECT_STREQ(cell("E1").child_value("f"), "SUM(Sales[Price])");
  EXPECT_STREQ(cell("C5").child_value("f"), "SUBTOTAL(109,Sales[PRICE2])");
  // Lists refers to the table from another sheet, so the rename has to go beyond the sheet that
  // was written.
  EXPECT_TRUE(Has(ReadPart(file, "xl/worksheets/sheet2.xml"), "<f>SUM(Sales[Price])</f>"));
  EXPECT_TRUE(Has(ReadPart(file, "xl/workbook.xml"), ">MAX(Sales[Price])<"));
  // Line breaks and special characters: escaped in the name and in references.
  book.SetCellText(0, "B1", "a\nb#[1]");
  auto again = Save(book, "headers2.xlsx");
  // The two places escape differently: the name attribute turns the line break into _x000a_ and
  // leaves b#[1] alone, while the formula keeps the break and puts an apostrophe before #, [ and
  // ].
  EXPECT_TRUE(Has(ReadPart(again, "xl/tables/table1.xml"), "name=\"a_x000a_b#[1]\""));
  EXPECT_TRUE(Has(ReadPart(again, "xl/worksheets/sheet2.xml"), "<f>SUM(Sales[a\nb'#'[1']])</f>"));
}

// An XML reader turns a raw line break or tab inside an attribute into a space. Such characters
// therefore last only when written as references like &#10;, which the copy must do again for the
// parts it writes.
TEST_F(UserTemplateTest, LineBreaksAndTabsInAttributesSurviveACopy) {
  // A prompt, a column name typed with a line break, a name's comment and a chart title,
  // as the spreadsheet writes them; "&#1;" is a character XML forbids.
  const std::vector<std::array<std::string, 3>> edits = {
      {"xl/worksheets/sheet1.xml", "<x14:dataValidation type=\"list\"",
       "<x14:dataValidation prompt=\"line1&#10;line2&#9;tab&#1;\" type=\"list\""},
      {"xl/worksheets/sheet1.xml", "<t>Item</t>", "<t>It\nem</t>"},
      {"xl/tables/table1.xml", "name=\"Item\"", "name=\"It&#10;em\""},
      {"xl/workbook.xml", "<definedName name=\"Units\">",
       "<definedName name=\"Units\" comment=\"a&#13;&#10;b\">"},
      {"xl/charts/chart1.xml", "<c:chart><c:plotArea>",
       "<c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>売上\n推移</a:t></a:r></a:p>"
       "</c:rich></c:tx></c:title><c:plotArea>"},
  };
  std::vector<std::pair<std::string, std::string>> parts;
  for (const std::string& name : PartNames(template_)) {
    std::string content = ReadPart(template_, name);
    for (const auto& [part, from, to] : edits) {
      if (part != name) continue;
      // Stops the test when the template no longer holds the text to be replaced; replace() at
      // npos would throw.
      ASSERT_NE(content.find(from), std::string::npos) << from;
      content.replace(content.find(from), from.size(), to);
    }
    parts.emplace_back(name, content);
  }
  const auto edited = folder_ / "edited.xlsx";
  WritePackage(edited, parts);

  Workbook book = Workbook::Open(edited);
  ASSERT_EQ(book.CopySheet(0, 0), 1);
  const auto file = Save(book, "copied.xlsx");
  // Each text read back from the original and from the copy.
  std::map<std::string, int> found;
  for (const std::string& name : PartNames(file)) {
    if (!name.ends_with(".xml")) continue;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(ReadPart(file, name).c_str())) << name;
    // The union yields attributes and elements alike. hit.attribute() is null for an a:t element,
    // whose text is then counted instead.
    for (pugi::xpath_node hit : doc.select_nodes("//@prompt | //@name | //@comment | //a:t")) {
      found[hit.attribute() ? hit.attribute().value() : hit.node().text().get()]++;
    }
  }
  // The original sheet goes out byte for byte, its "&#1;" with it; the copy drops it.
  EXPECT_EQ(found["line1\nline2\ttab\x01"], 1);
  EXPECT_EQ(found["line1\nline2\ttab"], 1);
  // Counted twice, once for the original's table column and once for the copy's; the chart title
  // below likewise. The comment on Units appears once, since that name belongs to the workbook and
  // isn't duplicated.
  EXPECT_EQ(found["It\nem"], 2);
  EXPECT_EQ(found["a\r\nb"], 1);
  EXPECT_EQ(found["売上\n推移"], 2);
  EXPECT_NE(ReadPart(file, "xl/workbook.xml").find("comment=\"a&#13;&#10;b\""), std::string::npos);
  int copiedPrompts = 0;
  for (const std::string& name : PartNames(file)) {
    // Has adds 0 or 1 for each part. The closing quote right after "tab" leaves out the original,
    // whose prompt still ends in "&#1;".
    copiedPrompts += Has(ReadPart(file, name), "prompt=\"line1&#10;line2&#9;tab\"");
  }
  EXPECT_EQ(copiedPrompts, 1);
}

// The new name has spaces and apostrophes, so a reference must quote it and double each inner
// apostrophe: 単位 'A' 表 becomes '単位 ''A'' 表'.
TEST_F(UserTemplateTest, RenameReachesLinksFromShapesAndControls) {
  Workbook book = Workbook::Open(template_);
  book.RenameSheet(1, "単位 'A' 表");
  auto file = Save(book, "links.xlsx");
  const std::string quoted = "'単位 ''A'' 表'";
  std::string rels = ReadPart(file, "xl/drawings/_rels/drawing1.xml.rels");
  EXPECT_TRUE(Has(rels, "Target=\"#" + quoted + "!A1\"")) << rels;
  EXPECT_TRUE(Has(ReadPart(file, "xl/drawings/drawing1.xml"), "textlink=\"" + quoted + "!$A$1\""));
  EXPECT_TRUE(
      Has(ReadPart(file, "xl/ctrlProps/ctrlProp1.xml"), "fmlaLink=\"" + quoted + "!$B$1\""));
  // The check box's cell link is stored here as well as in ctrlProp1.xml; both must change, or
  // readers of the two would see different cells.
  std::string vml = ReadPart(file, "xl/drawings/vmlDrawing1.vml");
  EXPECT_TRUE(Has(vml, "<x:FmlaLink>" + quoted + "!$B$1</x:FmlaLink>")) << vml;
  EXPECT_TRUE(Has(vml, "<div style=\"text-align:left\"></div>"));  // kept in full for VML readers
  EXPECT_TRUE(Has(ReadPart(file, "xl/worksheets/sheet1.xml"), "location=\"" + quoted + "!A1\""));
}

TEST_F(UserTemplateTest, RenameReachesNewerMarkup) {
  Workbook book = Workbook::Open(template_);
  book.RenameSheet(0, "売上");
  book.RenameSheet(1, "一覧");
  auto file = Save(book, "newer.xlsx");
  std::string sheet = ReadPart(file, "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Has(sheet, "<x14:formula1><xm:f>'一覧'!$A$2:$A$4</xm:f></x14:formula1>")) << sheet;
  EXPECT_TRUE(Has(sheet, "<xm:f>'一覧'!$B$2&gt;100</xm:f>"));
  EXPECT_TRUE(Has(sheet, "<f>'売上'!E1+'一覧'!B2</f>"));
  std::string chart = ReadPart(file, "xl/charts/chart1.xml");
  EXPECT_TRUE(Has(chart, "<c15:sqref>'売上'!$B$1</c15:sqref>")) << chart;
  EXPECT_TRUE(Has(chart, "<c15:sqref>'売上'!$B$2:$B$4</c15:sqref>"));
  EXPECT_TRUE(Has(chart, "<c15:f>'一覧'!$A$2:$A$4</c15:f>"));
  // Codes[Code] stays as it is: a structured reference goes by the table's name, which a sheet
  // rename doesn't touch.
  EXPECT_TRUE(Has(ReadPart(file, "xl/worksheets/sheet2.xml"), "<f>'売上'!B2+SUM(Codes[Code])</f>"));
}

TEST_F(UserTemplateTest, CopiesGetTheirOwnShapeIdsAndCodeNames) {
  Workbook book = Workbook::Open(template_);
  book.CopySheet(0, 0);
  // Index 0 is still the original, as copies go behind it. This second copy takes tab 1 and pushes
  // the first to tab 2, while the parts keep the order of creation.
  book.CopySheet(0, 0);
  auto file = Save(book, "ids.xlsx");
  std::string original = ReadPart(file, "xl/drawings/vmlDrawing1.vml");
  EXPECT_EQ(original, ReadPart(template_, "xl/drawings/vmlDrawing1.vml"));
  // Each copy claims the next free block of 1024 ids; its sheet and drawing follow.
  struct Copy {
    const char* sheet;
    const char* vml;
    const char* drawing;
    // Block n starts at id n * 1024. The original's shapes 1025 and 1026 keep their offsets, so
    // block 2 gives 2 * 1024 + 1 = 2049 for the comment and 2050 for the check box.
    const char* block;
    const char* comment;
    const char* box;
    const char* codeName;
  };
  for (const Copy& c : {Copy{"sheet3", "vmlDrawing2", "drawing2", "2", "2049", "2050", "Sheet3"},
                        Copy{"sheet4", "vmlDrawing3", "drawing3", "3", "3073", "3074", "Sheet4"}}) {
    SCOPED_TRACE(c.sheet);
    std::string vml = ReadPart(file, std::string("xl/drawings/") + c.vml + ".vml");
    EXPECT_TRUE(Has(vml, std::string("data=\"") + c.block + "\"")) << vml;
    EXPECT_TRUE(Has(vml, std::string("id=\"_x0000_s") + c.comment + "\""));
    EXPECT_TRUE(Has(vml, std::string("id=\"_x0000_s") + c.box + "\""));
    EXPECT_FALSE(Has(vml, "_x0000_s1025") || Has(vml, "_x0000_s1026"));
    std::string sheet = ReadPart(file, std::string("xl/worksheets/") + c.sheet + ".xml");
    // The sheet names the check box by bare number and the drawing by the same number behind
    // _x0000_s. Both must match the id in the VML, or the control loses its shape.
    EXPECT_TRUE(Has(sheet, std::string("<control shapeId=\"") + c.box + "\""));
    EXPECT_TRUE(Has(sheet, std::string("codeName=\"") + c.codeName + "\""));
    std::string drawing = ReadPart(file, std::string("xl/drawings/") + c.drawing + ".xml");
    EXPECT_TRUE(Has(drawing, std::string("spid=\"_x0000_s") + c.box + "\""));
  }
  EXPECT_TRUE(Has(ReadPart(file, "xl/worksheets/sheet1.xml"), "codeName=\"Sheet1\""));
}

}  // namespace
}  // namespace rimbalo::xlsx::test
