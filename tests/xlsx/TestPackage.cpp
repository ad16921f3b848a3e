/*
 * Helpers for the workbook tests: they write sample packages, read parts back out, check a package
 * and find the input files. WriteFixture lets libxlsxwriter produce a small workbook with charts
 * and print settings, while WriteUserTemplate spells out each part by hand to get markup such as
 * tables, form controls and extension lists. ReadPart, PartNames and CheckPackage each open the
 * file anew through ZipReader, so they see what is on disk and share no state. The scratch folders
 * of TempFolder all lie below one root that lives as long as the process.
 */
#include "TestPackage.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "tests/support/OutputReader.h"
#include "tests/support/TempFolder.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipReader.h"

namespace rimbalo::xlsx::test {

// Returns an empty folder called `name` below the process's root. A second call with the same name
// deletes what the first one's user put there, so folders needed at the same time must have
// different names.
std::filesystem::path TempFolder(const std::string& name) {
  static rimbalo::test::TempFolder root;  // the process's own, removed when it ends
  auto folder = root / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

namespace {

// Fills one fixture sheet named `name` whose figures start at `base`.
void FillSheet(lxw_workbook* wb, lxw_worksheet* ws, const char* name, double base) {
  // The format belongs to the workbook, as do the chart and series made below; workbook_close
  // frees them. Rows and columns are zero-based here, while the formulas and chart ranges count
  // rows from 1: row 32, column 2 is C33.
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  worksheet_write_string(ws, 0, 1, "ラベル", bold);
  worksheet_write_string(ws, 30, 13, "as of", nullptr);
  // Fills columns C to N: the numbers 1 to 12 in row 32, which the charts use as categories, and
  // three rows of figures in 33, 34 and 42. The factors 1, 2 and 3 on `base` keep the rows apart.
  for (int m = 0; m < 12; ++m) {
    worksheet_write_number(ws, 31, 2 + m, m + 1, nullptr);
    worksheet_write_number(ws, 32, 2 + m, base + m, nullptr);
    worksheet_write_number(ws, 33, 2 + m, base * 2 + m, nullptr);
    worksheet_write_number(ws, 41, 2 + m, base * 3 + m, nullptr);
  }
  // libxlsxwriter does not calculate, so the result to store is passed along. The twelve cells
  // hold base + 0 to base + 11, and 0 + 1 + ... + 11 is 66, which gives 12 * base + 66; with base
  // 100 that is 1266. The rows based on 2 and 3 times `base` give 24 * base + 66 and 36 * base +
  // 66. A change to the loop above has to be carried over to these three results.
  worksheet_write_formula_num(ws, 32, 14, "=SUM(C33:N33)", nullptr, 12 * base + 66);
  worksheet_write_formula_num(ws, 33, 14, "=SUM(C34:N34)", nullptr, 24 * base + 66);
  worksheet_write_formula_num(ws, 41, 14, "=SUM(C42:N42)", nullptr, 36 * base + 66);
  lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_LINE);
  // The quotes make the name usable in a reference whatever characters it holds, short of a quote
  // itself.
  std::string sheet = std::string("'") + name + "'";
  lxw_chart_series* s =
      chart_add_series(chart, (sheet + "!$C$32:$N$32").c_str(), (sheet + "!$C$33:$N$33").c_str());
  // The leading "=" makes this a reference to B1; without it the text would become the series name
  // as it stands. The first series thus takes its name from a cell, and the second has none.
  chart_series_set_name(s, ("=" + sheet + "!$B$1").c_str());
  chart_add_series(chart, (sheet + "!$C$32:$N$32").c_str(), (sheet + "!$C$34:$N$34").c_str());
  worksheet_insert_chart(ws, 2, 1, chart);
  // A1:O45, which takes in the totals in column O. The print area and the repeated first row are
  // both stored as defined names scoped to this sheet, which gives the range tests names to keep
  // or to drop.
  worksheet_print_area(ws, 0, 0, 44, 14);
  worksheet_repeat_rows(ws, 0, 0);
}

}  // namespace

void WriteFixture(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  lxw_workbook* wb = workbook_new(file.string().c_str());
  // The order of these calls fixes the tab indexes 0, 1 and 2 that tests pass to SaveSnapshot; メモ
  // has to stay at 2.
  lxw_worksheet* sales = workbook_add_worksheet(wb, "売上高");
  lxw_worksheet* profit = workbook_add_worksheet(wb, "経常利益");
  lxw_worksheet* memo = workbook_add_worksheet(wb, "メモ");
  FillSheet(wb, sales, "売上高", 100);
  FillSheet(wb, profit, "経常利益", 10);
  // One formula that reads both other sheets. The stored result adds their O33 totals: 12 * 100 +
  // 66 = 1266 and 12 * 10 + 66 = 186. The bases are those given to FillSheet just above, so the
  // three lines change together.
  worksheet_write_formula_num(memo, 0, 0, "='売上高'!O33+'経常利益'!O33", nullptr, 1266 + 186);
  worksheet_write_string(memo, 1, 0, "untouched", nullptr);
  // A name without a sheet in front is valid in the whole workbook. Its own text does not contain
  // 売上高, only the reference does, so a search for that sheet name finds the reference and not the
  // name.
  workbook_define_name(wb, "売上合計", "='売上高'!$O$33");
  // Nothing is written to disk before the close, which also frees the workbook and all made from
  // it; none of the pointers may be used afterwards. A failure ends the whole test process, since
  // the tests that follow could not run without the file.
  if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
}

// Looks for an entry with exactly this name, without a leading slash, and returns its content. A
// part that does not exist gives an empty string, the same as an empty part; use PartNames to tell
// the two apart. Each call opens the archive again, so a file rewritten between two calls is read
// in its new state.
std::string ReadPart(const std::filesystem::path& file, const std::string& part) {
  ZipReader zip(file);
  for (size_t i = 0; i < zip.Entries().size(); ++i)
    if (zip.Entries()[i].name == part) return zip.Read(i);
  return {};
}

// Returns the names in the order in which the reader lists the entries. Callers that need a lookup
// build a set from it.
std::vector<std::string> PartNames(const std::filesystem::path& file) {
  ZipReader zip(file);
  std::vector<std::string> names;
  for (const auto& entry : zip.Entries()) names.push_back(entry.name);
  return names;
}

// Returns an empty string if nothing is wrong, otherwise a message for the first problem. It goes
// from the outside in: each entry is read, each XML part is parsed, and then Workbook opens the
// file and is asked for every sheet name. Exceptions from any of these steps become the returned
// message, so a test can compare the result with "" and see the reason when it fails.
std::string CheckPackage(const std::filesystem::path& file) {
  try {
    ZipReader zip(file);
    for (size_t i = 0; i < zip.Entries().size(); ++i) {
      const std::string& name = zip.Entries()[i].name;
      // Entries that are not XML are read too, so an exception from reading one is reported as
      // well.
      std::string data = zip.Read(i);
      // Parts ending in ".vml" are not parsed. Relationship files are XML under another ending;
      // the shortest, "_rels/.rels", passes the length test.
      bool xml = name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".rels"));
      if (!xml) continue;
      pugi::xml_document doc;
      pugi::xml_parse_result result = doc.load_buffer(data.data(), data.size());
      if (!result) return name + ": " + result.description();
    }
    Workbook again = Workbook::Open(file);
    // The names are thrown away; only an exception matters here.
    for (int i = 0; i < again.SheetCount(); ++i) again.SheetName(i);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  // The repository's copy, unless another folder of workbooks is named.
  std::vector<std::filesystem::path> folders = {RIMBALO_CORPUS_DIR};
  // The variable replaces the default folder and does not add to it.
  if (const char* env = std::getenv("RIMBALO_CORPUS")) folders = {env};
  for (const auto& folder : folders) {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range and not an
    // exception, so the result is then an empty list. The extension is compared as written:
    // "a.XLSX" is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.path().extension() == ".xlsx") files.push_back(entry.path());
    if (!files.empty()) break;
  }
  // Directory order is unspecified; sorting makes runs go through the workbooks in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

// Returns the built template, or an empty path if it has not been built; tests that need it check
// for the empty path and skip.
std::filesystem::path TemplateFile() {
  std::filesystem::path file = std::filesystem::path(RIMBALO_RUNTIME_DIR) / "Org.xlsx";
  return std::filesystem::exists(file) ? file : std::filesystem::path();
}

// Calls the shared converter with a profile folder that TempFolder empties on each call, so no
// settings or locks of an earlier conversion carry over. `outDir` must therefore not be the folder
// "lo-profile".
bool LibreOfficeConvert(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& outDir, const std::string& filter) {
  return rimbalo::test::ConvertWithLibreOffice(files, outDir, filter, TempFolder("lo-profile"));
}

}  // namespace rimbalo::xlsx::test

namespace rimbalo::xlsx::test {

namespace {

// Begins each XML part written by hand here. An XML declaration is only allowed at the very start
// of a document, so nothing may be put in front of it.
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// Common start of the relationship types; the kind is appended, so the closing slash is needed:
// "drawing" gives ".../relationships/drawing".
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A relationships part: (id, kind, target[, "External"]).
std::string Rels(const std::vector<std::vector<std::string>>& rels) {
  // Each row needs at least three entries, as r[0] to r[2] are read without a check. The values go
  // into the XML unescaped, so they must already be fit for an attribute.
  std::string xml = std::string(kDecl) + "<Relationships xmlns=\"" + kRelsNs + "\">";
  for (const auto& r : rels) {
    // Only the presence of a fourth entry counts, not its text: any value there marks the target
    // as external.
    xml += "<Relationship Id=\"" + r[0] + "\" Type=\"" + kRel + r[1] + "\" Target=\"" + r[2] +
           "\"" + (r.size() > 3 ? " TargetMode=\"External\"" : "") + "/>";
  }
  return xml + "</Relationships>";
}

// Attributes for the root element of both worksheets. Each prefix listed in mc:Ignorable has to be
// declared where it is used, so x14ac and xr must keep their xmlns entries for as long as they are
// listed.
const char* kSheetNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x14ac "
    "xr\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" "
    "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\"";

}  // namespace

void WriteUserTemplate(const std::filesystem::path& file) {
  // Pairs of part name and content. The parts refer to each other by name and by relationship id,
  // so renaming one means changing its content type entry and each relationship that targets it.
  std::vector<std::pair<std::string, std::string>> parts;
  parts.emplace_back(
      "[Content_Types].xml",
      std::string(kDecl) +
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Default Extension=\"vml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+"
          "xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
          "<Override PartName=\"/xl/styles.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
          "<Override PartName=\"/xl/tables/table1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
          "<Override PartName=\"/xl/tables/table2.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
          "<Override PartName=\"/xl/drawings/drawing1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
          "<Override PartName=\"/xl/charts/chart1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
          "<Override PartName=\"/xl/comments1.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>"
          "<Override PartName=\"/xl/ctrlProps/ctrlProp1.xml\" "
          "ContentType=\"application/vnd.ms-excel.controlproperties+xml\"/>"
          "<Override PartName=\"/docProps/app.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
          "</Types>");
  // The package's entry point: a reader finds the workbook through the officeDocument
  // relationship. Targets here are relative to the package root.
  parts.emplace_back("_rels/.rels", Rels({{"rId1", "officeDocument", "xl/workbook.xml"},
                                          {"rId2", "extended-properties", "docProps/app.xml"}}));
  // The counts in this part depend on each other: two worksheets and one named range make three
  // titles, listed in that order, and two headings with a count each make the vector of four.
  // Adding a sheet here means changing both vectors.
  parts.emplace_back(
      "docProps/app.xml",
      std::string(kDecl) +
          "<Properties "
          "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
          "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
          "<Application>Microsoft Excel</Application><HeadingPairs><vt:vector size=\"4\" "
          "baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
          "<vt:variant><vt:i4>2</vt:i4></vt:variant><vt:variant><vt:lpstr>Named Ranges</vt:lpstr>"
          "</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
          "<TitlesOfParts><vt:vector size=\"3\" baseType=\"lpstr\"><vt:lpstr>Data</vt:lpstr>"
          "<vt:lpstr>Lists</vt:lpstr><vt:lpstr>Data!Top</vt:lpstr></vt:vector></TitlesOfParts>"
          "</Properties>");
  // The order of the sheet elements gives the tab indexes, Data 0 and Lists 1. localSheetId="0" is
  // such an index and not the sheetId, so Top belongs to Data, whose sheetId is 1. Units has no
  // scope and refers to Lists, so the package holds one name of each sort. No activeTab is given,
  // which stands for the first sheet.
  parts.emplace_back(
      "xl/workbook.xml",
      std::string(kDecl) +
          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<workbookPr codeName=\"ThisWorkbook\" defaultThemeVersion=\"166925\"/>"
          "<bookViews><workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"20000\" "
          "windowHeight=\"10000\"/></bookViews><sheets>"
          "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
          "<sheet name=\"Lists\" sheetId=\"2\" r:id=\"rId2\"/></sheets><definedNames>"
          "<definedName name=\"Top\" localSheetId=\"0\">MAX(Sales[Amount])</definedName>"
          "<definedName name=\"Units\">Lists!$A$2:$A$4</definedName></definedNames>"
          "<calcPr calcId=\"191029\"/></workbook>");
  // The ids rId1 and rId2 are the ones the sheet elements use. The styles part is not named in
  // workbook.xml; it is found by the type of its relationship.
  parts.emplace_back("xl/_rels/workbook.xml.rels",
                     Rels({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                           {"rId2", "worksheet", "worksheets/sheet2.xml"},
                           {"rId3", "styles", "styles.xml"}}));
  // The smallest style sheet the other parts need. Cells without a style attribute use the single
  // cellXfs entry at index 0. The bold font in dxfs, also index 0, is used by the conditional
  // format on B2:B4 and by the table column Double, so removing it would leave both pointing at
  // nothing.
  parts.emplace_back(
      "xl/styles.xml",
      std::string(kDecl) +
          "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
          "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
          "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
          "<left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
          "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
          "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
          "borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
          "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles><dxfs count=\"1\"><dxf>"
          "<font><b/></font></dxf></dxfs></styleSheet>");
  // Data: the table Sales in A1:C5 (Item, Amount, Double = Amount * 2, a totals row), a total
  // beside it, a link to Lists and a list validation on Lists in newer markup.
  auto row = [](int r, const char* item, int amount) {
    std::string n = std::to_string(r);
    return "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + item +
           "</t></is></c><c r=\"B" + n + "\"><v>" + std::to_string(amount) + "</v></c><c r=\"C" +
           n + "\"><f>Sales[[#This Row],[Amount]]*2</f><v>" + std::to_string(amount * 2) +
           "</v></c></row>";
  };
  // Data reaches Lists by several routes: a cell formula, a hyperlink location, and a validation
  // list and conditional format inside extLst. It also points to its own parts by id: rId2 the
  // drawing, rId3 the legacy drawing, rId4 the table and rId5 the check box. The schema fixes the
  // order of these elements, so a new one has to go in at its proper place and not simply at the
  // end.
  parts.emplace_back(
      "xl/worksheets/sheet1.xml",
      std::string(kDecl) + "<worksheet " + kSheetNs +
          "><sheetPr codeName=\"Sheet1\"/><dimension ref=\"A1:F5\"/><sheetViews><sheetView "
          "tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews><sheetFormatPr "
          "defaultRowHeight=\"15\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
          "<t>Item</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Amount</t></is></c><c "
          "r=\"C1\" t=\"inlineStr\"><is><t>Double</t></is></c><c r=\"E1\"><f>SUM(Sales[Amount])"
          "</f><v>60</v></c><c r=\"F1\"><f>Data!E1+Lists!B2</f><v>66</v></c></row>" +
          row(2, "a", 10) + row(3, "b", 20) + row(4, "c", 30) +
          "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>Total</t></is></c><c r=\"B5\"><f>"
          "SUBTOTAL(109,Sales[Amount])</f><v>60</v></c><c r=\"C5\"><f>SUBTOTAL(109,Sales[Double])"
          "</f><v>120</v></c></row></sheetData>"
          "<conditionalFormatting sqref=\"B2:B4\"><cfRule type=\"expression\" dxfId=\"0\" "
          "priority=\"1\"><formula>B2&gt;25</formula></cfRule></conditionalFormatting>"
          "<hyperlinks><hyperlink ref=\"E2\" location=\"Lists!A1\" display=\"Lists\"/>"
          "</hyperlinks><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
          "header=\"0.3\" footer=\"0.3\"/><drawing r:id=\"rId2\"/><legacyDrawing r:id=\"rId3\"/>"
          "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/"
          "2006\"><mc:Choice Requires=\"x14\"><controls><mc:AlternateContent "
          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice "
          "Requires=\"x14\"><control shapeId=\"1026\" r:id=\"rId5\" name=\"Check Box "
          "1\"><controlPr "
          "defaultSize=\"0\" autoFill=\"0\" autoLine=\"0\" autoPict=\"0\"><anchor moveWithCells="
          "\"1\"><from><xdr:col xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
          "spreadsheetDrawing\">7</xdr:col><xdr:colOff xmlns:xdr=\"http://schemas.openxmlformats."
          "org/drawingml/2006/spreadsheetDrawing\">0</xdr:colOff><xdr:row xmlns:xdr=\"http://"
          "schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">1</xdr:row><xdr:rowOff "
          "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">0"
          "</xdr:rowOff></from><to><xdr:col xmlns:xdr=\"http://schemas.openxmlformats.org/"
          "drawingml/2006/spreadsheetDrawing\">9</xdr:col><xdr:colOff xmlns:xdr=\"http://schemas."
          "openxmlformats.org/drawingml/2006/spreadsheetDrawing\">0</xdr:colOff><xdr:row "
          "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">2"
          "</xdr:row><xdr:rowOff xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
          "spreadsheetDrawing\">0</xdr:rowOff></to></anchor></controlPr></control></mc:Choice>"
          "</mc:AlternateContent></controls></mc:Choice></mc:AlternateContent>"
          "<tableParts count=\"1\"><tablePart r:id=\"rId4\"/></tableParts><extLst><ext "
          "uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
          "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
          "<x14:dataValidations count=\"1\" "
          "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:dataValidation "
          "type=\"list\" allowBlank=\"1\" showInputMessage=\"1\" showErrorMessage=\"1\">"
          "<x14:formula1><xm:f>Lists!$A$2:$A$4</xm:f></x14:formula1><xm:sqref>A2:A4</xm:sqref>"
          "</x14:dataValidation></x14:dataValidations></ext><ext "
          "uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
          "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
          "<x14:conditionalFormattings><x14:conditionalFormatting "
          "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:cfRule "
          "type=\"expression\" priority=\"2\" id=\"{00000000-000E-0000-0000-000002000000}\">"
          "<xm:f>Lists!$B$2&gt;100</xm:f><x14:dxf><font><i/></font></x14:dxf></x14:cfRule>"
          "<xm:sqref>C2:C4</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings>"
          "</ext></extLst></worksheet>");
  // Targets are relative to xl/worksheets/, so "../tables/table1.xml" means xl/tables/table1.xml.
  // The sheet's XML uses the ids rId2 to rId5; the comments have no element there and are found
  // only through this list.
  parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                     Rels({{"rId2", "drawing", "../drawings/drawing1.xml"},
                           {"rId3", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                           {"rId4", "table", "../tables/table1.xml"},
                           {"rId5", "ctrlProp", "../ctrlProps/ctrlProp1.xml"},
                           {"rId6", "comments", "../comments1.xml"}}));
  // `ref` includes the totals row while the filter stops one row earlier, at C4. The column names
  // have to equal the header texts in A1:C1, and the calculated column repeats the formula that
  // `row` writes to C2:C4.
  parts.emplace_back(
      "xl/tables/table1.xml",
      std::string(kDecl) +
          "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
          "name=\"Sales\" displayName=\"Sales\" ref=\"A1:C5\" totalsRowCount=\"1\">"
          "<autoFilter ref=\"A1:C4\"/><tableColumns count=\"3\">"
          "<tableColumn id=\"1\" name=\"Item\" totalsRowLabel=\"Total\"/>"
          "<tableColumn id=\"2\" name=\"Amount\" totalsRowFunction=\"sum\"/>"
          "<tableColumn id=\"3\" name=\"Double\" totalsRowFunction=\"sum\" dataDxfId=\"0\">"
          "<calculatedColumnFormula>Sales[[#This Row],[Amount]]*2</calculatedColumnFormula>"
          "</tableColumn></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" "
          "showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" "
          "showColumnStripes=\"0\"/></table>");
  const char* xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  const char* a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  // Places a box four columns wide and eight rows high, with zero-based indexes: anchor(7, 4) runs
  // from column 7, row 4 to column 11, row 12. The second box starts at column 12 and so does not
  // cover the first.
  auto anchor = [](int col, int row) {
    return "<xdr:from><xdr:col>" + std::to_string(col) +
           "</xdr:col><xdr:colOff>0</xdr:colOff>"
           "<xdr:row>" +
           std::to_string(row) +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
           "<xdr:to><xdr:col>" +
           std::to_string(col + 4) +
           "</xdr:col><xdr:colOff>0</xdr:colOff>"
           "<xdr:row>" +
           std::to_string(row + 8) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>";
  };
  // Three anchors: the chart frame, a rectangle and the drawing's side of the check box. The
  // rectangle refers to Lists twice, directly in `textlink` and through the link rId2. The check
  // box sits in an AlternateContent with an empty fallback, so code that visits only direct
  // twoCellAnchor children does not meet it. Its number 1026 is the same as in the sheet's control
  // and the VML shape, and has to change in all of them together.
  parts.emplace_back(
      "xl/drawings/drawing1.xml",
      std::string(kDecl) + "<xdr:wsDr xmlns:xdr=\"" + xdr + "\" xmlns:a=\"" + a +
          "\"><xdr:twoCellAnchor>" + anchor(7, 4) +
          "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart "
          "1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" "
          "y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
          "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
          "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
          "</xdr:twoCellAnchor><xdr:twoCellAnchor>" +
          anchor(12, 4) +
          "<xdr:sp macro=\"\" textlink=\"Lists!$A$1\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" "
          "name=\"Rectangle 2\"><a:hlinkClick "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "r:id=\"rId2\"/></xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off "
          "x=\"0\" y=\"0\"/><a:ext cx=\"1000000\" cy=\"500000\"/></a:xfrm><a:prstGeom "
          "prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/>"
          "<a:p><a:fld id=\"{A1B2C3D4-0000-0000-0000-000000000001}\" type=\"TxLink\"><a:t>Units"
          "</a:t></a:fld></a:p></xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>"
          "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/"
          "2006\"><mc:Choice xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" "
          "Requires=\"a14\"><xdr:twoCellAnchor editAs=\"oneCell\">" +
          anchor(7, 1) +
          "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"1026\" name=\"Check Box "
          "1\" hidden=\"1\"><a:extLst><a:ext uri=\"{63B3BB69-23CF-44E3-9099-C40C66FF867C}\">"
          "<a14:compatExt spid=\"_x0000_s1026\"/></a:ext></a:extLst></xdr:cNvPr><xdr:cNvSpPr/>"
          "</xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
          "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp>"
          "<xdr:clientData/></xdr:twoCellAnchor></mc:Choice><mc:Fallback/></mc:AlternateContent>"
          "</xdr:wsDr>");
  // The link goes to a place in the workbook, yet it is marked external because its target is no
  // part. ExpectConsistentPart passes over it for that reason; unmarked, it would be looked up as
  // a file and fail.
  parts.emplace_back("xl/drawings/_rels/drawing1.xml.rels",
                     Rels({{"rId1", "chart", "../charts/chart1.xml"},
                           {"rId2", "hyperlink", "#Lists!A1", "External"}}));
  const char* c15 = "http://schemas.microsoft.com/office/drawing/2012/chart";
  // One series whose references come in different forms. Only the categories have a plain c:f; the
  // series name, the values and the data labels keep theirs inside extension lists, the labels
  // pointing to Lists. Code that updates references on a copy or rename has to look in both
  // places. The category cache is the only strCache in the part, so a test can search for that
  // word to learn whether the cache was kept.
  parts.emplace_back(
      "xl/charts/chart1.xml",
      std::string(kDecl) +
          "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
          "xmlns:a=\"" +
          a +
          "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships\" xmlns:c16r2=\"http://schemas.microsoft.com/office/drawing/2015/06/"
          "chart\"><c:chart><c:plotArea><c:layout/><c:barChart><c:barDir val=\"col\"/><c:grouping "
          "val=\"clustered\"/><c:varyColors val=\"0\"/><c:ser><c:idx val=\"0\"/><c:order "
          "val=\"0\"/><c:tx><c:strRef><c:extLst><c:ext uri=\"{02D57815-91ED-43cb-92C2-"
          "25804820EDAC}\" xmlns:c15=\"" +
          c15 +
          "\"><c15:formulaRef><c15:sqref>Data!$B$1"
          "</c15:sqref></c15:formulaRef></c:ext></c:extLst></c:strRef></c:tx><c:cat><c:strRef>"
          "<c:f>Data!$A$2:$A$4</c:f><c:strCache><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>a</c:v>"
          "</c:pt><c:pt idx=\"1\"><c:v>b</c:v></c:pt><c:pt idx=\"2\"><c:v>c</c:v></c:pt>"
          "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:extLst><c:ext "
          "uri=\"{02D57815-91ED-43cb-92C2-25804820EDAC}\" xmlns:c15=\"" +
          c15 +
          "\"><c15:fullRef><c15:sqref>Data!$B$2:$B$4</c15:sqref></c15:fullRef></c:ext>"
          "</c:extLst></c:numRef></c:val><c:extLst><c:ext uri=\"{02D57815-91ED-43cb-92C2-"
          "25804820EDAC}\" xmlns:c15=\"" +
          c15 +
          "\"><c15:datalabelsRange><c15:f>Lists!$A$2:$A$4"
          "</c15:f></c15:datalabelsRange></c:ext></c:extLst></c:ser><c:axId val=\"1\"/><c:axId "
          "val=\"2\"/></c:barChart><c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation "
          "val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"b\"/><c:crossAx "
          "val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation "
          "val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:crossAx "
          "val=\"1\"/></c:valAx></c:plotArea></c:chart></c:chartSpace>");
  // Two shapes in the legacy format. Shape 1025 is the box of the cell comment: its Row 1 and
  // Column 1 are zero-based and mean B2, the cell named in comments1.xml. Shape 1026 is the check
  // box, with the same columns 7 to 9 and rows 1 to 2 as the control's anchor in the sheet. Its
  // link to Lists!$B$1 is element text here, not an attribute.
  parts.emplace_back(
      "xl/drawings/vmlDrawing1.vml",
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n"
      " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
      " xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\r\n"
      " <o:shapelayout v:ext=\"edit\">\r\n  <o:idmap v:ext=\"edit\" data=\"1\"/>\r\n"
      " </o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\"\r\n"
      "  path=\"m,l,21600r21600,l21600,xe\">\r\n  <v:stroke joinstyle=\"miter\"/>\r\n"
      "  <v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/>\r\n </v:shapetype><v:shape "
      "id=\"_x0000_s1025\" type=\"#_x0000_t202\" style='position:absolute;visibility:hidden' "
      "fillcolor=\"#ffffe1\" o:insetmode=\"auto\">\r\n  <v:textbox style='mso-direction-alt:auto'>"
      "\r\n   <div style='text-align:left'></div>\r\n  </v:textbox>\r\n  <x:ClientData "
      "ObjectType=\"Note\">\r\n   <x:MoveWithCells/>\r\n   <x:SizeWithCells/>\r\n   <x:Anchor>\r\n"
      "    4, 15, 0, 10, 6, 15, 4, 4</x:Anchor>\r\n   <x:AutoFill>False</x:AutoFill>\r\n"
      "   <x:Row>1</x:Row>\r\n   <x:Column>1</x:Column>\r\n  </x:ClientData>\r\n "
      "</v:shape><v:shape "
      "id=\"_x0000_s1026\" type=\"#_x0000_t201\" style='position:absolute;z-index:2' "
      "filled=\"f\" stroked=\"f\" o:insetmode=\"auto\">\r\n  <x:ClientData ObjectType=\"Checkbox\">"
      "\r\n   <x:Anchor>\r\n    7, 0, 1, 0, 9, 0, 2, 0</x:Anchor>\r\n   <x:FmlaLink>Lists!$B$1"
      "</x:FmlaLink>\r\n   <x:NoThreeD/>\r\n  </x:ClientData>\r\n </v:shape></xml>");
  parts.emplace_back("xl/comments1.xml", "");
  // Fills the entry just added; back() means this part only until the next emplace_back. The
  // comment's cell B2 has to agree with the row and column of shape 1025 in the VML.
  parts.back().second =
      std::string(kDecl) +
      "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>"
      "<author>Author</author></authors><commentList><comment ref=\"B2\" authorId=\"0\"><text>"
      "<r><t>check</t></r></text></comment></commentList></comments>";
  // The check box's linked cell is stored here a second time, next to FmlaLink in the VML, so both
  // have to follow when Lists is renamed. The cell B1 of Lists holds a boolean for it.
  parts.emplace_back("xl/ctrlProps/ctrlProp1.xml",
                     std::string(kDecl) +
                         "<formControlPr "
                         "xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                         "objectType=\"CheckBox\" fmlaLink=\"Lists!$B$1\" lockText=\"1\" "
                         "noThreeD=\"1\"/>");
  // Lists: the list, table "Codes", and formulas on Data's table, which a copy of Data leaves
  // alone.
  parts.emplace_back(
      "xl/worksheets/sheet2.xml",
      std::string(kDecl) + "<worksheet " + kSheetNs +
          "><sheetPr codeName=\"Sheet2\"/><dimension ref=\"A1:D4\"/><sheetViews><sheetView "
          "workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><sheetData>"
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Unit</t></is></c><c r=\"B1\" t=\"b\">"
          "<v>0</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>Code</t></is></c></row>"
          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>kg</t></is></c><c r=\"B2\"><f>"
          "SUM(Sales[Amount])</f><v>60</v></c><c r=\"D2\"><v>7</v></c></row>"
          "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>m</t></is></c><c r=\"B3\"><f>"
          "Data!B2+SUM(Codes[Code])</f><v>17</v></c><c r=\"D3\"><v>8</v></c></row>"
          "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>l</t></is></c></row></sheetData>"
          "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
          "footer=\"0.3\"/><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"
          "</worksheet>");
  // Relationship ids count only within the part they belong to: rId1 is a table here and a
  // worksheet in the workbook's list.
  parts.emplace_back("xl/worksheets/_rels/sheet2.xml.rels",
                     Rels({{"rId1", "table", "../tables/table2.xml"}}));
  // Table ids and names must be unique in the whole workbook, hence id 2 and a name other than
  // Sales. This table has no totals row, so the filter covers the same D1:D3 as the table, and its
  // one column is named after the text in D1.
  parts.emplace_back(
      "xl/tables/table2.xml",
      std::string(kDecl) +
          "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"2\" "
          "name=\"Codes\" displayName=\"Codes\" ref=\"D1:D3\" totalsRowShown=\"0\"><autoFilter "
          "ref=\"D1:D3\"/><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"Code\"/>"
          "</tableColumns><tableStyleInfo name=\"TableStyleLight1\" showFirstColumn=\"0\" "
          "showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>");
  // The list goes over only once it is complete, with the content types as its first entry.
  WritePackage(file, parts);
}

}  // namespace rimbalo::xlsx::test
