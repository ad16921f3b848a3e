/*
 * Tests formula calculation by writing small workbooks by hand, calculating them and comparing the
 * results cell by cell. Cell and Sheet describe the input, SheetXml and WriteBook turn it into
 * package parts, and Cases pairs formulas with their expected values. That table serves twice:
 * once against the expected values and once against LibreOffice's CSV output, where a line number
 * leads back to its formula. Other tests cover shared and array formulas, long chains, cycles,
 * saved results and a template workbook, whose checks are left out when it is not built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "TestPackage.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

// Works character by character, so the ampersand of an entity just added is not escaped again:
// 1<"a" becomes 1&lt;&quot;a&quot;. The bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// A cell of a hand-made sheet: "n" number, "s" inline text, "b" boolean, "f" formula, or
// raw XML for the inside of <c> ("x").
struct Cell {
  // Column letters followed by the row number; SheetXml takes the row from the first digit on.
  std::string ref;
  std::string kind;
  // Escaped for "s" and "f"; the other kinds go into the XML as they stand, so "x" can carry
  // elements and attributes of its own.
  std::string content;
};

struct Sheet {
  std::string name;
  std::vector<Cell> cells;  // in row and column order
};

std::string SheetXml(const Sheet& sheet) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  std::string row;
  for (const Cell& c : sheet.cells) {
    // "C33" gives "33". A change of this text closes one row and opens the next, so cells out of
    // row order would write the same row twice.
    std::string r = c.ref.substr(c.ref.find_first_of("0123456789"));
    if (r != row) {
      if (!row.empty()) xml += "</row>";
      xml += "<row r=\"" + r + "\">";
      row = r;
    }
    xml += "<c r=\"" + c.ref + "\"";
    if (c.kind == "n")
      xml += "><v>" + c.content + "</v></c>";
    else if (c.kind == "s")
      xml += " t=\"inlineStr\"><is><t>" + Escape(c.content) + "</t></is></c>";
    else if (c.kind == "b")
      xml += " t=\"b\"><v>" + c.content + "</v></c>";
    else if (c.kind == "f")
      xml += "><f>" + Escape(c.content) + "</f></c>";
    else
      xml += ">" + c.content + "</c>";
  }
  // Closes the last row; a sheet without cells has opened none.
  if (!row.empty()) xml += "</row>";
  return xml + "</sheetData></worksheet>";
}

// Writes a workbook of `sheets` with the defined names `names` (inner XML).
void WriteBook(const std::filesystem::path& file, const std::vector<Sheet>& sheets,
               const std::string& names = "") {
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/"
      ">";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string list;
  rimbalo::test::PackageParts parts;
  for (size_t i = 0; i < sheets.size(); ++i) {
    // This number ties the parts together: sheets[1] becomes sheet2.xml, sheetId 2 and rId2 in the
    // content types, the relationships and the sheet list. The Workbook calls in the tests count
    // from 0 instead, so the same sheet is index 1 there.
    std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet" +
            n + ".xml\"/>";
    list += "<sheet name=\"" + Escape(sheets[i].name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n +
            "\"/>";
  }
  types += "</Types>";
  rels += "</Relationships>";
  parts.emplace_back("[Content_Types].xml", types);
  parts.emplace_back("_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                     "</Relationships>");
  parts.emplace_back(
      "xl/workbook.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
          list + "</sheets>" + (names.empty() ? "" : "<definedNames>" + names + "</definedNames>") +
          "</workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
  for (size_t i = 0; i < sheets.size(); ++i)
    parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", SheetXml(sheets[i]));
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper, not the
  // test that called it.
  ASSERT_TRUE(WritePackage(file, parts));
}

// N, S, B and E shorten the expected values of number, text, boolean and error; an error is given
// by its shown text, such as "#N/A".
CellValue N(double v) {
  return CellValue::Number(v);
}
CellValue S(const std::string& v) {
  return CellValue::Text(v);
}
CellValue B(bool v) {
  return CellValue::Boolean(v);
}
CellValue E(const std::string& v) {
  return CellValue::Error(v);
}

// The value stored in `cell` of `sheet`, as the renderer reads it.
CellValue Stored(Workbook& book, int sheet, const std::string& cell) {
  // A bare address is itself a formula. Both anchors are A1, so the reference is not shifted on
  // its way.
  return book.Evaluate(sheet, cell, "A1", "A1");
}

// Two numbers are compared with a tolerance that grows with the expected value: 1e-9 up to 1,
// about 4.5e-5 for the date 44927. Everything else must match exactly in type, text and number, so
// a number where a text is expected fails on its type.
void ExpectValue(const CellValue& actual, const CellValue& expected, const std::string& what) {
  if (expected.IsNumber() && actual.IsNumber()) {
    EXPECT_NEAR(actual.number, expected.number, 1e-9 * std::max(1.0, std::fabs(expected.number)))
        << what;
    return;
  }
  EXPECT_EQ(static_cast<int>(actual.type), static_cast<int>(expected.type)) << what;
  EXPECT_EQ(actual.text, expected.text) << what;
  EXPECT_EQ(actual.number, expected.number) << what;
}

// The input sheet the table of formulas reads.
Sheet DataSheet() {
  Sheet data{"Data", {}};
  // Column A mixes kinds on purpose: the numbers 10 and 20, the text "30", a boolean, no A5 at all
  // and the text "abc". A range sum skips the texts and the boolean and gives 30, while
  // Data!A1+Data!A3 converts the text and gives 40. In row 1 the numbers add up to 29, and H1:S1
  // holds 5, 0, 7 and then zeros.
  data.cells = {
      {"A1", "n", "10"}, {"B1", "n", "1"}, {"C1", "s", "x"}, {"E1", "n", "1"},  {"F1", "n", "2"},
      {"G1", "n", "3"},  {"H1", "n", "5"}, {"I1", "n", "0"}, {"J1", "n", "7"},  {"K1", "n", "0"},
      {"L1", "n", "0"},  {"M1", "n", "0"}, {"N1", "n", "0"}, {"O1", "n", "0"},  {"P1", "n", "0"},
      {"Q1", "n", "0"},  {"R1", "n", "0"}, {"S1", "n", "0"}, {"A2", "n", "20"}, {"B2", "n", "2"},
      {"C2", "s", "y"},  {"E2", "s", "p"}, {"F2", "s", "q"}, {"G2", "s", "r"},  {"A3", "s", "30"},
      {"B3", "n", "3"},  {"C3", "s", "z"}, {"A4", "b", "1"}, {"A6", "s", "abc"}};
  return data;
}

// The formula is written without its leading equals sign, as it stands inside the XML's f element.
struct Case {
  const char* formula;
  CellValue expected;
};

// The position in this table is also the cell: case i stands in A(i+1) of Calc, so ROW() depends
// on where its line is. The SUMPRODUCT over Data!H1:S1 finds the last nonzero position: 5, 0, 7
// give 1, 0, 3 and the maximum is 3. The date cases count serial days: DATE(1900,3,1) is 61
// because the spreadsheet calendar has a 29 February 1900, and month 13 of 2022 rolls over to 1
// January 2023, which is 44927.
const std::vector<Case>& Cases() {
  // Several rows pin rules that differ from common programming languages. The unary minus binds
  // tighter than the power, so -2^2 is 4, and powers group from the left, so 2^3^2 is 8^2 = 64.
  // Across types, numbers sort before texts and texts before booleans. MOD takes the sign of its
  // divisor, so MOD(-3,2) is 1, and INT rounds down, so INT(-1.5) is -2. With several errors the
  // first one wins: 1/0+NA() is #DIV/0!.
  static const std::vector<Case> cases = {
      // Operators and their precedence.
      {"1+2*3", N(7)},
      {"-2^2", N(4)},
      {"2^3^2", N(64)},
      {"10%", N(0.1)},
      {"(1+2)*3-4/8", N(8.5)},
      {"\"a\"&1&TRUE", S("a1TRUE")},
      {"1=1.0", B(true)},
      {"0.1+0.2=0.3", B(true)},
      {"\"abc\"=\"ABC\"", B(true)},
      {"1<\"a\"", B(true)},
      {"\"z\"<TRUE", B(true)},
      {"2<>2", B(false)},
      // Coercion and errors.
      {"Data!A1+Data!A3", N(40)},
      {"Data!A6+1", E("#VALUE!")},
      {"Data!A5+1", N(1)},
      {"Data!A5&\"x\"", S("x")},
      {"Data!A4*3", N(3)},
      {"1/0", E("#DIV/0!")},
      {"1/0+NA()", E("#DIV/0!")},
      {"#N/A", E("#N/A")},
      {"Nowhere!A1", E("#REF!")},
      {"Undefined+1", E("#NAME?")},
      // Aggregates.
      {"SUM(Data!A1:A6)", N(30)},
      {"SUM(Data!A1,\"5\",TRUE)", N(16)},
      {"SUM(Data!A:A)", N(30)},
      {"SUM(Data!1:1)", N(29)},
      {"SUM(Data!A1,\"x\")", E("#VALUE!")},
      {"AVERAGE(Data!A1:A2)", N(15)},
      {"AVERAGE(Data!A5)", E("#DIV/0!")},
      {"COUNT(Data!A1:A6)", N(2)},
      {"COUNTA(Data!A1:A6)", N(5)},
      {"MAX(Data!A1:A2,-5)", N(20)},
      {"MIN(Data!A1:A2)", N(10)},
      {"MAX(Data!A5)", N(0)},
      {"COUNTIF(Data!A1:A6,\">15\")", N(1)},
      {"COUNTIF(Data!A1:A6,\"AB*\")", N(1)},
      {"COUNTIF(Data!A1:A6,\"\")", N(1)},
      {"COUNTIF(Data!B1:B3,2)", N(1)},
      {"SUMIF(Data!B1:B3,\">=2\",Data!A1:A3)", N(20)},
      {"SUMIF(Data!A1:A2,\"<>10\")", N(20)},
      {"AVERAGEIF(Data!B1:B3,\"<3\",Data!A1:A3)", N(15)},
      {"SUMPRODUCT((Data!B1:B3>1)*Data!B1:B3)", N(5)},
      {"SUMPRODUCT(Data!B1:B3,Data!B1:B3)", N(14)},
      {"SUMPRODUCT(Data!B1:B3,Data!B1:B2)", E("#VALUE!")},
      {"SUMPRODUCT(MAX((Data!H1:S1<>0)*(COLUMN(Data!H1:S1)-COLUMN(Data!H1)+1)))", N(3)},
      {"SUM({1,2;3,4}*2)", N(20)},
      {"{1,2;3,4}", N(1)},
      // Logic and information.
      {"IF(Data!A1>5,\"big\",\"small\")", S("big")},
      {"IF(FALSE,1)", B(false)},
      {"IF(TRUE,,1)", N(0)},
      {"IF(\"x\",1,2)", E("#VALUE!")},
      {"IF(FALSE,1/0,2)", N(2)},
      {"IFERROR(1/0,\"x\")", S("x")},
      {"IFERROR(5,\"x\")", N(5)},
      {"ISERROR(NA())", B(true)},
      {"ISNA(1/0)", B(false)},
      {"ISBLANK(Data!A5)", B(true)},
      {"ISBLANK(Data!A1)", B(false)},
      {"ISNUMBER(Data!A3)", B(false)},
      {"AND(TRUE,1)", B(true)},
      {"AND(Data!C1:C3)", E("#VALUE!")},
      {"OR(FALSE,0)", B(false)},
      {"NOT(0)", B(true)},
      {"AND(1<=2,Data!A1>0)", B(true)},
      // Mathematics.
      {"ROUND(2.5,0)", N(3)},
      {"ROUND(-2.5,0)", N(-3)},
      {"ROUND(1.005,2)", N(1.01)},
      {"ROUND(1234,-2)", N(1200)},
      {"ROUNDUP(1.21,1)", N(1.3)},
      {"ROUNDDOWN(-1.29,1)", N(-1.2)},
      {"INT(-1.5)", N(-2)},
      {"ABS(-3)", N(3)},
      {"MOD(-3,2)", N(1)},
      {"MOD(1,0)", E("#DIV/0!")},
      {"POWER(2,10)", N(1024)},
      {"SQRT(-1)", E("#NUM!")},
      {"SIGN(-2)", N(-1)},
      // References.
      {"ROW()", N(0)},  // replaced below by the row the case stands in
      {"COLUMN(Data!C1)", N(3)},
      {"ROWS(Data!A1:B3)", N(3)},
      {"COLUMNS(Data!A1:B3)", N(2)},
      {"INDEX(Data!A1:A3,2)", N(20)},
      {"INDEX(Data!A1:C3,3,3)", S("z")},
      {"SUM(INDEX(Data!A1:B3,0,2))", N(6)},
      {"INDEX(Data!A1:A3,4)", E("#REF!")},
      {"MATCH(20,Data!A1:A2,0)", N(2)},
      {"MATCH(2.5,Data!B1:B3)", N(2)},
      {"MATCH(\"Y\",Data!C1:C3,0)", N(2)},
      {"MATCH(9,Data!B1:B3,0)", E("#N/A")},
      {"VLOOKUP(2,Data!B1:C3,2,FALSE)", S("y")},
      {"VLOOKUP(2.7,Data!B1:C3,2)", S("y")},
      {"VLOOKUP(2,Data!B1:C3,3,FALSE)", E("#REF!")},
      {"HLOOKUP(3,Data!E1:G2,2)", S("r")},
      {"CHOOSE(2,\"a\",\"b\")", S("b")},
      {"CHOOSE(3,\"a\",\"b\")", E("#VALUE!")},
      // Texts.
      {"LEFT(\"売上高計\",2)", S("売上")},
      {"RIGHT(\"abc\",2)", S("bc")},
      {"MID(\"abcdef\",2,3)", S("bcd")},
      {"LEN(\"売上\")", N(2)},
      {"CONCATENATE(\"a\",1,\"b\")", S("a1b")},
      {"VALUE(\"1,234\")", N(1234)},
      {"VALUE(\"x\")", E("#VALUE!")},
      {"\"\"&1/3", S("0.333333333333333")},
      {"TEXT(1234.5,\"#,##0\")", S("1,235")},
      {"TEXT(1234.567,\"#,##0.00\")", S("1,234.57")},
      {"TEXT(0.256,\"0.0%\")", S("25.6%")},
      {"TEXT(-5,\"0;▲0\")", S("▲5")},
      {"TEXT(-5,\"0\")", S("-5")},
      {"TEXT(3,\"0\"\"月\"\"\")", S("3月")},
      {"TEXT(DATE(2022,11,30),\"yyyy/mm/dd\")", S("2022/11/30")},
      {"TEXT(DATE(2022,4,1),\"yyyy年m月\")", S("2022年4月")},
      {"TEXT(\"abc\",\"0\")", S("abc")},
      // Dates.
      {"DATE(2022,13,1)", N(44927)},
      {"DATE(1900,3,1)", N(61)},
      {"YEAR(44927)", N(2023)},
      {"MONTH(44927)", N(1)},
      {"DAY(44927)", N(1)},
      {"EOMONTH(DATE(2022,2,10),0)", N(44620)},
      {"EOMONTH(DATE(2022,1,31),1)", N(44620)},
      {"YEAR(-1)", E("#NUM!")},
      // Names: the sheet's own first.
      {"Rate*2", N(20)},
      {"Local", N(5)},
      {"SUM('売上高 (2)'!$C$33:$N$33)", N(6)},
  };
  return cases;
}

// A workbook of the table's formulas in Calc!A1…, over Data and a quoted sheet name.
void WriteTableBook(const std::filesystem::path& file) {
  const std::vector<Case>& cases = Cases();
  Sheet calc{"Calc", {}};
  for (size_t i = 0; i < cases.size(); ++i)
    calc.cells.push_back({"A" + std::to_string(i + 1), "f", cases[i].formula});
  // E33 to M33 are left out, so the sum over C33:N33 also runs across missing cells: 1 + 2 + 3 =
  // 6. The blank and the brackets in the name force the quotes in the formula.
  Sheet quoted{"売上高 (2)", {{"C33", "n", "1"}, {"D33", "n", "2"}, {"N33", "n", "3"}}};
  // This order fixes the indices used later: Data 0, Calc 1, the quoted sheet 2. localSheetId
  // counts from 0 as well, so the first Local belongs to Calc and gives 5 there, ahead of the
  // workbook-wide 7. Rate stands for Data!A1, so Rate*2 is 20.
  WriteBook(file, {DataSheet(), calc, quoted},
            "<definedName name=\"Rate\">Data!$A$1</definedName>"
            "<definedName name=\"Local\" localSheetId=\"1\">5</definedName>"
            "<definedName name=\"Local\">7</definedName>");
}

TEST(Calculation, ComputesTheTableOfFormulas) {
  const std::vector<Case>& cases = Cases();
  auto file = TempFolder("calc-table") / "in.xlsx";
  WriteTableBook(file);
  Workbook book = Workbook::Open(file);
  CalculationReport report = book.Calculate();
  EXPECT_TRUE(report.complete);
  // The message is built on failure alone, when the list is known to have a first entry.
  EXPECT_TRUE(report.unsupported.empty()) << report.unsupported.front();
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string cell = "A" + std::to_string(i + 1);
    CellValue expected = cases[i].expected;
    // The table's 0 is a placeholder: the case with index i stands in row i + 1.
    if (std::string(cases[i].formula) == "ROW()") expected = N(static_cast<double>(i + 1));
    ExpectValue(Stored(book, 1, cell), expected, cases[i].formula);
  }
}

TEST(Calculation, SharedArrayIntersectedAndChainedFormulas) {
  Sheet calc{"Calc", {}};
  // B2 and B3 name the shared formula of B1 by its index, and its relative reference moves with
  // them: B2 is 20*2+1 = 41, and B3 reads the text "30" as a number for 61, while $D$1 stays put.
  // The array formula in C1 fills C1:C3 with 10, 20 and 30. E2 gives a range where one value is
  // needed and takes the cell of its own row, 20*2 = 40. The old values 0 and 99 must be replaced.
  calc.cells = {
      {"B1", "x", "<f t=\"shared\" ref=\"B1:B3\" si=\"0\">Data!A1*2+$D$1</f><v>0</v>"},
      {"C1", "x", "<f t=\"array\" ref=\"C1:C3\">Data!B1:B3*10</f>"},
      {"D1", "n", "1"},
      {"E1", "f", "E2+1"},
      {"B2", "x", "<f t=\"shared\" si=\"0\"/>"},
      {"C2", "x", "<v>0</v>"},
      {"E2", "f", "Data!$A$1:$A$3*2"},
      {"B3", "x", "<f t=\"shared\" si=\"0\"/><v>99</v>"},
      {"C3", "x", ""},
  };
  // A chain far longer than the evaluation's own stack may hold: Z1 = Z2 + 1, …
  const int chain = 3000;
  for (int r = 1; r <= chain; ++r) {
    // The last cell holds the constant that ends the chain, so Zr is 3001 - r: Z3000 is 1, Z2999
    // is 2 and Z1 is 3000.
    std::string formula = r < chain ? "Z" + std::to_string(r + 1) + "+1" : "1";
    calc.cells.push_back({"Z" + std::to_string(r), "f", formula});
  }
  // The chain was appended behind the other cells, but SheetXml needs them row by row. Cutting off
  // one letter is enough for the row, as the columns here have one letter each; within a row the
  // digits are equal, so comparing the texts sorts by column.
  std::sort(calc.cells.begin(), calc.cells.end(), [](const Cell& a, const Cell& b) {
    auto row = [](const std::string& ref) { return std::stoi(ref.substr(1)); };
    return row(a.ref) != row(b.ref) ? row(a.ref) < row(b.ref) : a.ref < b.ref;
  });
  auto file = TempFolder("calc-shared") / "in.xlsx";
  WriteBook(file, {DataSheet(), calc});
  Workbook book = Workbook::Open(file);
  EXPECT_TRUE(book.Calculate().complete);
  const std::vector<std::pair<std::string, CellValue>> expected = {
      {"B1", N(21)}, {"B2", N(41)}, {"B3", N(61)}, {"C1", N(10)},    {"C2", N(20)},
      {"C3", N(30)}, {"E2", N(40)}, {"E1", N(41)}, {"Z1", N(chain)}, {"Z2999", N(2)}};
  for (const auto& [cell, value] : expected) ExpectValue(Stored(book, 1, cell), value, cell);
}

TEST(Calculation, ReportsCyclesAndWhatItDoesNotComputeAndLeavesThoseCellsEmpty) {
  // A1 and A2 form a cycle, and A3 depends on it: its IFERROR must not turn the cycle into a 0. B1
  // to F1 fail one by one: an unknown function, a table reference, an incomplete formula, a
  // reference to another workbook and a number format that is not supported. G1 is the control
  // that must still be computed.
  Sheet calc{"Calc",
             {{"A1", "f", "A2+1"},
              {"B1", "f", "FOO(1)"},
              {"C1", "f", "SUM(Sales[Amount])"},
              {"D1", "f", "1+"},
              {"E1", "f", "[1]Other!A1"},
              {"F1", "f", "TEXT(1,\"[h]:mm\")"},
              {"G1", "f", "1+1"},
              {"A2", "f", "A1+1"},
              {"A3", "f", "IFERROR(A1,0)"}}};
  auto folder = TempFolder("calc-report");
  auto file = folder / "in.xlsx";
  WriteBook(file, {calc});
  Workbook book = Workbook::Open(file);
  CalculationReport report = book.Calculate();
  EXPECT_FALSE(report.complete);
  // Looks for a part of an entry, so the test does not depend on the report's full wording.
  auto has = [&](const std::string& part) {
    for (const std::string& u : report.unsupported)
      if (u.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("FOO"));
  EXPECT_TRUE(has("Calc!A")) << "the cycle is named by a cell of it";
  EXPECT_TRUE(has("Calc!D1")) << "the unreadable formula";
  EXPECT_TRUE(has("[h]:mm"));
  // The cycle makes at least one entry and B1 to F1 five more.
  EXPECT_GE(report.unsupported.size(), 6u);
  book.SaveAs(folder / "out.xlsx");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(ReadPart(folder / "out.xlsx", "xl/worksheets/sheet1.xml").c_str()));
  // Matching by local name finds the cells whatever namespace prefix the saved XML uses.
  for (auto x : doc.select_nodes("//*[local-name()='c']")) {
    pugi::xml_node c = x.node();
    std::string ref = c.attribute("r").value();
    if (ref == "G1") {
      EXPECT_STREQ(c.child("v").text().get(), "2");
    } else {
      // The v element must be missing altogether; an empty one would stand for a result.
      EXPECT_FALSE(c.child("v")) << ref << " holds no result";
    }
  }
}

TEST(Calculation, SavedCellsCarryTheirTypedResultsAndOnlyChangedSheetsAreComputedAgain) {
  Sheet calc{"Calc",
             {{"A1", "f", "Data!A1*2"},
              {"B1", "f", "\"t\"&Data!A1"},
              {"C1", "f", "Data!A1>5"},
              {"D1", "f", "1/0"},
              {"E1", "f", "\"\""}}};
  auto folder = TempFolder("calc-save");
  auto file = folder / "in.xlsx";
  WriteBook(file, {DataSheet(), calc, Sheet{"Other", {{"A1", "f", "1+1"}}}});
  Workbook book = Workbook::Open(file);
  ASSERT_TRUE(book.Calculate().complete);
  // The first calculation worked with 10; with 3 the results must become 6, "t3" and FALSE, since
  // 3 is not above 5. Finding the old 20, "t10" or TRUE in the file would mean that Calc was not
  // computed again.
  book.SetCellNumber(0, "A1", 3);
  // Calc reads Data and is computed again; Other is not.
  ASSERT_TRUE(book.Calculate().complete);
  book.SaveAs(folder / "out.xlsx");
  std::string sheet = ReadPart(folder / "out.xlsx", "xl/worksheets/sheet2.xml");
  // The t attribute tells the kind of result: none for a number, "str" for a text, "b" for a
  // boolean and "e" for an error. An empty text still gets its type and an empty v, which sets it
  // apart from a cell without a result.
  EXPECT_NE(sheet.find("<c r=\"A1\"><f>Data!A1*2</f><v>6</v></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"B1\" t=\"str\"><f>\"t\"&amp;Data!A1</f><v>t3</v></c>"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("<c r=\"C1\" t=\"b\"><f>Data!A1&gt;5</f><v>0</v></c>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"E1\" t=\"str\"><f>\"\"</f><v></v></c>"), std::string::npos);
  // This flag asks the application to recalculate when it opens the file, even though results are
  // stored.
  EXPECT_NE(ReadPart(folder / "out.xlsx", "xl/workbook.xml").find("fullCalcOnLoad=\"1\""),
            std::string::npos);
  // A write after the calculation makes its results stale: the save drops them.
  Workbook again = Workbook::Open(file);
  again.Calculate();
  again.SetCellNumber(0, "A1", 4);
  again.SaveAs(folder / "stale.xlsx");
  std::string stale = ReadPart(folder / "stale.xlsx", "xl/worksheets/sheet2.xml");
  // No cell of Calc may keep a value: E1 does not read Data, but the whole sheet's results are
  // dropped.
  EXPECT_EQ(stale.find("<v>"), std::string::npos) << stale;
  // Other does not read Data, so its result survives the write.
  EXPECT_NE(ReadPart(folder / "stale.xlsx", "xl/worksheets/sheet3.xml").find("<v>2</v>"),
            std::string::npos);
}

// Fills sheet `sheet` of the template as a run does for a year not over yet: `months`
// figures of the current year (the rest 0), whole previous years.
void FillPartialYear(Workbook& book, int sheet, int months, double base) {
  for (int m = 0; m < 12; ++m) {
    // The twelve months stand in columns C to N.
    std::string column(1, static_cast<char>('C' + m));
    // The year begins in April: m = 0 gives 4, m = 8 gives 12 and m = 9 wraps round to 1.
    book.SetCellNumber(sheet, column + "32", (m + 3) % 12 + 1);
    // Months to come are written as 0, not left out. With 7 months and a base of 1000, C33 to I33
    // run from 1000 to 1060 and J33 to N33 are 0.
    book.SetCellNumber(sheet, column + "33", m < months ? base + 10 * m : 0);
    book.SetCellNumber(sheet, column + "34", base - 50 + 5 * m);
    book.SetCellNumber(sheet, column + "42", base - 100 + m);
  }
}

TEST(Calculation, TemplateFormulasMatchTheirCachedResultsAndAPartialYear) {
  auto tmpl = TemplateFile();
  if (tmpl.empty()) GTEST_SKIP() << "the template is not built";
  // The template holds the results its generator computed for its sample company.
  pugi::xml_document original;
  Workbook book = Workbook::Open(tmpl);
  auto folder = TempFolder("calc-template");
  // Written before Calculate, so the cells still carry the results that came with the template;
  // these are the expected values below.
  book.SaveSnapshot(folder / "before.xlsx");
  std::string before = ReadPart(folder / "before.xlsx", "xl/worksheets/sheet1.xml");
  ASSERT_TRUE(original.load_string(before.c_str()));
  CalculationReport report = book.Calculate();
  EXPECT_TRUE(report.complete);
  int formulas = 0;
  for (auto x : original.select_nodes("//*[local-name()='c'][*[local-name()='f']]")) {
    pugi::xml_node c = x.node();
    std::string ref = c.attribute("r").value();
    CellValue v = Stored(book, 0, ref);
    std::string cached = c.child("v").text().get();
    ++formulas;
    if (std::string(c.attribute("t").value()) == "str") {
      // The template stores this error as a text result, while the calculation yields a real error
      // value.
      if (cached == "#N/A")
        EXPECT_EQ(v, E("#N/A")) << ref;
      else
        EXPECT_EQ(v, S(cached)) << ref;
    } else {
      ASSERT_TRUE(v.IsNumber()) << ref;
      EXPECT_NEAR(v.number, std::stod(cached), 1e-9) << ref;
    }
  }
  // Guards against a query that matches nothing, which would let the loop pass without a single
  // comparison.
  EXPECT_GT(formulas, 100);

  // Seven months are filled in both sheets with different bases, 1000 and 100, so figures taken
  // from the wrong sheet would show.
  FillPartialYear(book, 0, 7, 1000);
  FillPartialYear(book, 1, 7, 100);
  EXPECT_TRUE(book.Calculate().complete);
  ExpectValue(Stored(book, 0, "O45"), N(7), "months so far");
  ExpectValue(Stored(book, 0, "C45"), N(1000), "chart row");
  ExpectValue(Stored(book, 0, "J45"), E("#N/A"), "a month to come");
  // Seven months from 1000 in steps of 10: 7000 + 10*(0+1+...+6) = 7210. The cumulative row must
  // reach the same figure in I, the seventh month.
  ExpectValue(Stored(book, 0, "O33"), N(7 * 1000 + 10 * 21), "total");
  ExpectValue(Stored(book, 0, "C35"), N(50), "difference");
  ExpectValue(Stored(book, 0, "J35"), S(""), "no difference for a month to come");
  // Row 33 over row 34 for the second month: 1000 + 10 over 950 + 5.
  ExpectValue(Stored(book, 0, "D36"), N(1010.0 / 955), "ratio");
  ExpectValue(Stored(book, 0, "I37"), N(7 * 1000 + 10 * 21), "cumulative");
  // The previous year is whole, so its sum runs over all twelve months: 12*950 + 5*(0+1+...+11) =
  // 11730.
  ExpectValue(Stored(book, 0, "N38"), N(12 * 950 + 5 * 66), "previous cumulative");
  // The conditional format that hides months to come, written for C33.
  const std::string rule = "COLUMN(C33)-COLUMN($C33)+1>$O$45";
  // The formula is written for C33 and shifted to the cell asked about. For I33 it gives 9 - 3 + 1
  // = 7, not above the 7 months in O45; for J33 it gives 8, which is. $C33 keeps its column in the
  // shift.
  EXPECT_EQ(book.Evaluate(0, rule, "C33", "I33"), B(false));
  EXPECT_EQ(book.Evaluate(0, rule, "C33", "J33"), B(true));
  // A leading equals sign is accepted, and the absolute reference does not move: 7*2 = 14.
  EXPECT_EQ(book.Evaluate(0, "=$O$45*2", "C33", "J33"), N(14));
}

// Shared by both conversions, so the two sets of CSV files can be compared line by line.
constexpr const char* kCsvFilter =
    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";

// Converts `files` with LibreOffice set never to recalculate on load: it shows the cached
// values the workbooks carry.
bool ConvertShowingCachedValues(const std::vector<std::filesystem::path>& files,
                                const std::filesystem::path& outDir) {
  // A profile of its own applies the setting without touching the user's LibreOffice, and lets
  // this run beside an instance that uses another profile.
  auto profile = TempFolder("lo-never-recalc");
  std::filesystem::create_directories(profile / "user");
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before soffice starts and reads it.
  std::ofstream(profile / "user" / "registrymodifications.xcu")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
         "xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<item "
         "oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
         "oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>1</value></prop></item>\n"
         "</oor:items>\n";
  // The time limit turns a conversion that hangs into a nonzero exit status, and so into false.
  // The quotes keep paths and the filter, with their spaces and brackets, in one piece for the
  // shell.
  std::string command = "timeout 240 soffice -env:UserInstallation=file://" + profile.string() +
                        " --headless --norestore --convert-to '" + kCsvFilter + "' --outdir '" +
                        outDir.string() + "'";
  for (const auto& f : files) command += " '" + f.string() + "'";
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Where LibreOffice departs from the spreadsheet application: it counts booleans in ranges,
// refuses texts among SUM's arguments and gives % and DATE results formats of their own.
const std::set<std::string> kLibreOfficeDiffers = {
    "10%",           "SUM(Data!A1:A6)",   "SUM(Data!A1,\"5\",TRUE)",
    "SUM(Data!A:A)", "COUNT(Data!A1:A6)", "DATE(2022,13,1)",
    "DATE(1900,3,1)"};

// Builds the same workbooks twice: once left for LibreOffice to compute, once computed
// here. LibreOffice's own results must be what it shows of ours.
TEST(CalculationLibreOffice, ComputesWhatLibreOfficeComputes) {
  auto folder = TempFolder("calc-lo");
  std::vector<std::filesystem::path> theirs, ours;
  auto table = folder / "table.xlsx";
  WriteTableBook(table);
  auto tmpl = TemplateFile();
  // Both rounds take the same steps and differ in the call of Calculate alone, so a difference in
  // the output comes from the computing. The kind becomes part of the file name and pairs the
  // results later.
  for (const char* kind : {"lo", "engine"}) {
    bool compute = std::string(kind) == "engine";
    {
      Workbook book = Workbook::Open(table);
      if (compute) {
        ASSERT_TRUE(book.Calculate().complete);
      }
      book.SaveAs(folder / (std::string("table-") + kind + ".xlsx"));
    }
    (compute ? ours : theirs).push_back(folder / (std::string("table-") + kind + ".xlsx"));
    if (tmpl.empty()) continue;
    Workbook book = Workbook::Open(tmpl);
    book.CopySheet(1, 1);
    book.CopySheet(0, 1);
    for (int i = 0; i < 4; ++i) {
      // Plain names for the four sheets, which reappear in the names of the CSV files.
      book.RenameSheet(i, "S" + std::to_string(i));
      // The sheets get 3, 5, 7 and 9 months with bases from 1000 to 4000, so different lengths of
      // a partial year are covered at once.
      FillPartialYear(book, i, 3 + 2 * i, 1000.0 * (i + 1));
    }
    if (compute) {
      ASSERT_TRUE(book.Calculate().complete);
    }
    book.SaveAs(folder / (std::string("template-") + kind + ".xlsx"));
    (compute ? ours : theirs).push_back(folder / (std::string("template-") + kind + ".xlsx"));
  }
  auto theirCsv = TempFolder("calc-lo-theirs"), ourCsv = TempFolder("calc-lo-ours");
  ASSERT_TRUE(LibreOfficeConvert(theirs, theirCsv, kCsvFilter));
  // LibreOffice must not recalculate here: otherwise it would be compared with itself.
  ASSERT_TRUE(ConvertShowingCachedValues(ours, ourCsv));
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(theirCsv)) {
    std::string name = entry.path().filename().string();
    std::string mine = name;
    // "table-lo-Data.csv" is compared with "table-engine-Data.csv"; the 4 is the length of "-lo-".
    mine.replace(mine.find("-lo-"), 4, "-engine-");
    SCOPED_TRACE(name);
    std::string a = ReadText(entry.path()), b = ReadText(ourCsv / mine);
    ASSERT_FALSE(b.empty());
    std::istringstream x(a), y(b);
    std::string p, q;
    // On this sheet alone a line number is also a case number: line n shows the formula of A(n).
    bool calc = name.find("-Calc.") != std::string::npos;
    // The single | reads from both streams even when the first has ended, so extra lines on either
    // side are compared with an empty text. Clearing both strings keeps the last line of the
    // shorter file from being compared again.
    for (int line = 1;
         static_cast<bool>(std::getline(x, p)) | static_cast<bool>(std::getline(y, q));
         ++line, p.clear(), q.clear()) {
      if (calc && line <= static_cast<int>(Cases().size()) &&
          kLibreOfficeDiffers.count(Cases()[line - 1].formula))
        continue;
      EXPECT_EQ(p, q) << "line " << line;
    }
    ++compared;
  }
  // The table book has 3 sheets and the template book 4, one CSV file for each. Fewer would mean
  // that sheets were left out of the conversion unnoticed.
  EXPECT_GE(compared, tmpl.empty() ? 3 : 7);
}

}  // namespace
}  // namespace rimbalo::xlsx::test
