/*
 * Checks that LoadDataFile reads the same company table from a workbook as from a CSV with the
 * same data, and that it refuses files it cannot use without touching the table it was given.
 * Workbooks are built as package parts in memory, written into a temporary folder and loaded with
 * a recorder, whose messages are compared with the string table. The sheet fixture and the CSV
 * fixture are a pair: a cell changed in one has to be changed in the other. The refusal tests load
 * a one-row CSV first, so that a lost or replaced list shows.
 */
#include "load/DataFileLoad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/support/OutputReader.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TableCells.h"
#include "tests/support/TempFolder.h"

namespace rimbalo {
namespace {

namespace fs = std::filesystem;
using test::Cells;
using test::RecordingMessages;
using test::TempFolder;

using Parts = test::PackageParts;

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Used in two ways: as the namespace behind the r: prefix, and as the stem of relationship types,
// to which "/worksheet" or "/styles" is added.
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook whose first visible worksheet holds `sheetData`, after a hidden one that must
// be passed over (unless `hiddenFirst` is false), with `sharedStrings` as its shared strings.
Parts Workbook(const std::string& sheetData, const std::string& sharedStrings,
               bool hiddenFirst = true) {
  // The hidden sheet is listed ahead of the visible one, so a loader that took the first entry
  // would read the lone 1 in sheet2.xml instead of `sheetData`.
  const std::string hidden = hiddenFirst ? "<sheet name=\"古い\" sheetId=\"2\" "
                                           "state=\"hidden\" r:id=\"rId2\"/>"
                                         : "";
  const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
  // Both worksheets begin with this text and close the elements themselves, so `sheetData` has to
  // be a run of whole rows, or empty.
  const std::string sheet = std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>";
  // The order of the parts matters: a test below replaces parts by index, where [3] is the
  // workbook's relationships and [6] the visible sheet, so a part added ahead of them shifts both.
  // A sheet is reached from its r:id in workbook.xml through the relationships to a target, given
  // for sheet1 as a path relative to xl/ and for sheet2 as one from the package root.
  return {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>"},
      {"_rels/.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" +
                          kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                              "\"><sheets>" + hidden +
                              "<sheet name=\"データ\" sheetId=\"1\" "
                              "r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
           kRel +
           "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/><Relationship Id=\"rId3\" "
           "Type=\"" +
           kRel +
           "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship "
           "Id=\"rId4\" Type=\"" +
           kRel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
      {"xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMain +
                            "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                            "formatCode=\"yyyy/m/d\"/></numFmts><fonts count=\"1\"><font/></"
                            "fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/"
                            "></borders><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf "
                            "numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>"},
      {"xl/sharedStrings.xml",
       std::string("<sst xmlns=\"") + kMain + "\">" + sharedStrings + "</sst>"},
      {"xl/worksheets/sheet1.xml", sheet + sheetData + "</sheetData></worksheet>"},
      {"xl/worksheets/sheet2.xml",
       sheet + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"},
  };
}

// The shared strings of the fixture: a code typed as text, a name in two runs with its
// reading (which the cell does not show), and a name with a character reference.
const char* kSharedStrings =
    "<si><t>0101</t></si>"
    "<si><r><t>株式会社</t></r><r><rPr><b/></rPr><t>A&amp;B</t></r>"
    "<rPh sb=\"0\" eb=\"4\"><t>カブシキガイシャ</t></rPh></si>"
    "<si><t xml:space=\"preserve\">名 &#x6771;</t></si>";

// Every kind of cell, a gap of a row, a row cut at 74 columns and short rows.
std::string FixtureSheet() {
  // K1 is left out, so cells have to be placed by their references: counting them would put L1's
  // -3.5E-3 in column 11 instead of 12. F1 has the date style, yet the bare 45000 is expected of
  // it. E1 and J1 hold a formula beside its stored result, and the result is what counts.
  std::string row1 =
      "<row r=\"1\" spans=\"1:80\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
      "</c><c r=\"C1\"><v>1250</v></c><c r=\"D1\"><v>0.10000000000000001</v></c><c r=\"E1\">"
      "<f>C1*2</f><v>2500</v></c><c r=\"F1\" s=\"1\"><v>45000</v></c><c r=\"G1\" t=\"e\">"
      "<f>1/0</f><v>#DIV/0!</v></c><c r=\"H1\" t=\"b\"><v>1</v></c><c r=\"I1\" "
      "t=\"inlineStr\"><is><t>１，２００</t></is></c><c r=\"J1\" t=\"str\"><f>\"a\"&amp;\"b\""
      "</f><v>ab</v></c><c r=\"L1\"><v>-3.5E-3</v></c><c r=\"M1\"><v>1.2345678901235E+12</v>"
      "</c><c r=\"N1\"><v>1E+21</v></c>";
  // Each of these cells holds its own column number, so a shift by one column shows in the
  // comparison.
  for (int c = 15; c <= 80; ++c) {
    std::string column;
    // Column letters are base 26 without a zero, hence n - 1 in both places. For c = 80, 79 % 26 =
    // 1 gives B, then n = 79 / 26 = 3 gives C in front of it: CB.
    for (int n = c; n > 0; n = (n - 1) / 26)
      column.insert(column.begin(), char('A' + (n - 1) % 26));
    row1 += "<c r=\"" + column + "1\"><v>" + std::to_string(c) + "</v></c>";
  }
  row1 += "</row>";
  // Row 2 is missing, row 3 has only empty cells (styled): both come out as blank rows.
  return row1 +
         "<row r=\"3\"><c r=\"A3\" s=\"1\"/><c r=\"B3\"><v></v></c></row>"
         "<row r=\"4\"><c r=\"B4\" t=\"s\"><v>2</v></c><c t=\"inlineStr\"><is><t>7</t></is></c>"
         "</row><row r=\"5\"><c r=\"A5\" t=\"s\"><v>0</v></c></row><row r=\"9\" s=\"1\" "
         "customFormat=\"1\"/>";
}

// The CSV a spreadsheet writes of the same sheet, cells as shown unformatted.
std::string FixtureCsv() {
  // The error in G1 and the absent K1 are empty fields, the boolean 1 is TRUE, and numbers take
  // their short form: 0.10000000000000001 is 0.1 and 1.2345678901235E+12 is 1234567890123.5. The
  // comma in １，２００ is full width, so it does not split the field.
  std::string line1 =
      "0101,株式会社A&B,1250,0.1,2500,45000,,TRUE,１，２００,ab,,-0.0035,1234567890123.5,"
      "1e+21";
  for (int c = 15; c <= 80; ++c) line1 += "," + std::to_string(c);
  return line1 + "\n\n\n,名 東,7\n0101\n";
}

// Compares the two tables cell by cell, then pins down single codes and the message, since two
// loads that went wrong in the same way would still agree.
TEST(DataFileLoad, WorkbookLoadsAsItsCsvDoes) {
  TempFolder folder;
  const fs::path book = folder / "data.xlsx";
  ASSERT_TRUE(test::WritePackage(book, Workbook(FixtureSheet(), kSharedStrings)));
  // Text and write time are taken before the load, while there is still an untouched file to
  // compare with.
  const std::string before = test::ReadText(book);
  const auto modified = fs::last_write_time(book);

  CompanyTable fromBook;
  RecordingMessages bookMessages;
  ASSERT_TRUE(LoadDataFile(book, fromBook, bookMessages)) << bookMessages.Texts().at(0);
  CompanyTable fromCsv;
  RecordingMessages csvMessages;
  const fs::path csv = folder / "data.csv";
  test::WriteText(csv, FixtureCsv());
  ASSERT_TRUE(LoadDataFile(csv, fromCsv, csvMessages));

  EXPECT_EQ(Cells(fromBook), Cells(fromCsv));
  // Rows 1 to 5 of the sheet, the absent row 2 included; row 9 adds none.
  ASSERT_EQ(fromBook.RowCount(), 5);
  EXPECT_EQ(fromBook.CellText(0, 0), "0101");
  EXPECT_EQ(fromBook.CellText(1, 0), "0001");  // the missing row 2
  // Row 5 repeats the code 0101 of the first row and is expected to come out with a different one.
  EXPECT_EQ(fromBook.CellText(4, 0), "01012");
  // TRUE and ab are no numbers; the sheet reaches column 74, so no row counts as short.
  ASSERT_EQ(bookMessages.shown.size(), 1u);
  // rfind from position 0 can match only there, so this checks how the message begins and lets
  // more text follow. Two cells are unreadable, the first in row 1, column 8, which is the TRUE of
  // H1.
  EXPECT_EQ(
      bookMessages.shown[0].text.rfind(FormatString(msg::kUnreadableFigures, {"2", "1", "8"}), 0),
      0u)
      << bookMessages.shown[0].text;
  EXPECT_EQ(bookMessages.shown[0].text.find("74個に足りない"), std::string::npos);
  // Read only: the file is as it was.
  EXPECT_EQ(test::ReadText(book), before);
  EXPECT_EQ(fs::last_write_time(book), modified);
}

// The rows reach three columns and one, both short of 74. That does not stop the load: it succeeds
// and reports the rows.
TEST(DataFileLoad, NarrowSheetHasEveryRowShort) {
  TempFolder folder;
  const fs::path book = folder / "narrow.xlsm";
  ASSERT_TRUE(test::WritePackage(
      book, Workbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\">"
                     "<v>2</v></c><c r=\"C1\"><v>5</v></c></row><row r=\"2\"><c r=\"A2\">"
                     "<v>2</v></c></row>",
                     kSharedStrings)));
  CompanyTable table;
  RecordingMessages messages;
  ASSERT_TRUE(LoadDataFile(book, table, messages));
  ASSERT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.CellText(0, 2), "5");
  // The whole list is compared, so a second message would fail the test as well.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{FormatString(msg::kShortRows, {"2", "1"})});
}

// A refusal has three sides here: the false result, exactly one message with the file's path in
// it, and a table that still holds the row loaded before.
TEST(DataFileLoad, WorkbooksWithoutACompanyRowAreRefusedAndTheListStays) {
  TempFolder folder;
  // Labels and figures but no code, codes and names but no figure: no company.
  const std::string noCode =
      "<row r=\"1\"><c r=\"B1\" t=\"s\"><v>2</v></c><c r=\"C1\"><v>5</v></c></row>";
  const std::string noFigure =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>2</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>月</t></is></c></row>";
  // The first three cases copy the same template and differ in name alone. They show that the name
  // decides between the two messages, and that Org and ORG count as the same.
  const struct {
    std::string name;
    std::optional<Parts> parts;  // none: the template itself
    int message;
  } cases[] = {
      {"Org.xlsx", std::nullopt, msg::kDataIsTemplate},
      {"ORG.XLSX", std::nullopt, msg::kDataIsTemplate},
      {"report.xlsx", std::nullopt, msg::kDataHasNoCompanies},
      {"nocode.xlsx", Workbook(noCode, kSharedStrings), msg::kDataHasNoCompanies},
      {"nofigure.xlsx", Workbook(noFigure, kSharedStrings), msg::kDataHasNoCompanies},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder: Org.xlsx and ORG.XLSX are one file where the file system
    // ignores case, and copy_file fails on a target that exists.
    const TempFolder place;
    const fs::path file = place / c.name;
    if (c.parts) {
      ASSERT_TRUE(test::WritePackage(file, *c.parts));
    } else {
      fs::copy_file(RIMBALO_TEMPLATE_FILE, file);
    }
    CompanyTable table;
    RecordingMessages messages;
    const fs::path csv = place / "before.csv";
    test::WriteText(csv, "A,N\n");
    ASSERT_TRUE(LoadDataFile(csv, table, messages));
    // Drops what the CSV load reported, so that the list compared below holds the refusal's
    // message alone.
    messages.shown.clear();
    EXPECT_FALSE(LoadDataFile(file, table, messages));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{FormatString(c.message, {file.string()})});
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.CellText(0, 1), "N");
  }
}

// The files are whole zip packages that fail further in: one holds no workbook, one has a sheet
// whose XML breaks off, and one lists a sheet that leads to no part.
TEST(DataFileLoad, ZipsThatAreNoReadableWorkbookAreRefusedAndTheListStays) {
  TempFolder folder;
  Parts broken = Workbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", kSharedStrings);
  // Index 6 is xl/worksheets/sheet1.xml in the list Workbook returns.
  broken[6].second = "<worksheet><sheetData><row><c r=\"A1\"";  // cut short
  Parts noSheet = Workbook("", kSharedStrings);
  // Index 3 is the workbook's relationships. With none left, rId1 in workbook.xml points at
  // nothing.
  noSheet[3].second = "<Relationships xmlns=\"x\"/>";
  const struct {
    std::string name;
    Parts parts;
    int message;
  } cases[] = {
      {"photos.zip", {{"a.jpg", "JFIF"}, {"b.txt", "text"}}, msg::kDataIsZipArchive},
      {"broken.xlsx", broken, msg::kWorkbookNotRead},
      {"nosheet.xlsx", noSheet, msg::kWorkbookNotRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompanyTable table;
    RecordingMessages messages;
    const fs::path csv = folder / "before.csv";
    test::WriteText(csv, "A,N\n");
    ASSERT_TRUE(LoadDataFile(csv, table, messages));
    messages.shown.clear();
    const fs::path file = folder / c.name;
    ASSERT_TRUE(test::WritePackage(file, c.parts));
    EXPECT_FALSE(LoadDataFile(file, table, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    // Only the beginning is compared, unlike the exact match in the test above, so the message may
    // go on after the part made from c.message.
    EXPECT_EQ(messages.shown[0].text.rfind(FormatString(c.message, {file.string()}), 0), 0u)
        << messages.shown[0].text;
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.CellText(0, 1), "N");
  }
}

// The same data after another program has written the package anew, so the loader meets a file
// that Workbook did not lay out.
TEST(DataFileLoad, WorkbookSavedByLibreOfficeLoadsAsItsCsvDoes) {
  TempFolder folder;
  // The input sits in a subfolder because the converted file takes the same name, data.xlsx, in
  // the folder above.
  const fs::path ours = folder / "ours" / "data.xlsx";
  fs::create_directories(ours.parent_path());
  // LibreOffice saves the hidden sheet of this fixture as visible, so it has none.
  ASSERT_TRUE(test::WritePackage(ours, Workbook(FixtureSheet(), kSharedStrings, false)));
  TempFolder profile;
  ASSERT_TRUE(test::ConvertWithLibreOffice({ours}, folder.Path(), "xlsx:Calc MS Excel 2007 XML",
                                           profile.Path()));
  const fs::path saved = folder / "data.xlsx";
  ASSERT_TRUE(fs::exists(saved));

  CompanyTable fromBook;
  // One recorder serves both loads, as this test compares the tables and not the messages.
  RecordingMessages messages;
  ASSERT_TRUE(LoadDataFile(saved, fromBook, messages));
  CompanyTable fromCsv;
  const fs::path csv = folder / "data.csv";
  test::WriteText(csv, FixtureCsv());
  ASSERT_TRUE(LoadDataFile(csv, fromCsv, messages));
  EXPECT_EQ(Cells(fromBook), Cells(fromCsv));
}

}  // namespace
}  // namespace rimbalo
