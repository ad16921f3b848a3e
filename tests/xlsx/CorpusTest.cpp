/*
 * Runs the workbook engine over whole packages and checks what it saved. Each test opens a
 * workbook, copies a sheet, edits, saves into a temporary folder and examines the output, whether
 * through CheckPackage, by reading the XML parts, or by letting LibreOffice load and compute it.
 * Helpers between the tests pull sheet names, table names and formula inputs out of the raw XML,
 * so those checks do not depend on the engine's own view of the workbook.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <regex>
#include <set>

#include "TestPackage.h"
#include "tests/support/OutputReader.h"
#include "xlsx/CellRef.h"
#include "xlsx/Relationships.h"
#include "xlsx/SheetName.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx::test {
namespace {

// Runs every engine operation on `file` and saves the result into `folder`.
std::filesystem::path Exercise(const std::filesystem::path& file,
                               const std::filesystem::path& folder) {
  Workbook book = Workbook::Open(file);
  int sheets = book.SheetCount();
  int copy = book.CopySheet(0, sheets - 1);
  // An apostrophe has to be doubled inside a quoted sheet reference, and the Japanese letters take
  // several bytes each in UTF-8, so this name strains both quoting and encoding.
  book.RenameSheet(copy, "O'Neil コピー");
  book.RenameSheet(0, "First Sheet");
  book.SetTabColor(copy, 0x00FF00);
  for (int sheet : {0, copy}) {
    // A tab need not be a worksheet; one that is not still goes through copy, rename and colour,
    // but gets no cells written.
    if (!book.IsWorksheet(sheet)) continue;
    book.SetCellText(sheet, "H20", "テキスト");
    book.SetCellNumber(sheet, "H21", 42.5);
    book.SetCellAlignment(sheet, "H20", HorizontalAlignment::Right);
  }
  // Only the file name is kept, so inputs that share a folder for their results need distinct
  // names.
  auto out = folder / file.filename();
  book.SaveAs(out);
  return out;
}

// The corpus and, once built, the template.
std::vector<std::filesystem::path> FilesToExercise() {
  auto files = CorpusFiles();
  if (!TemplateFile().empty()) files.push_back(TemplateFile());
  return files;
}

TEST(CorpusTest, EveryOperationLeavesAValidPackage) {
  auto files = FilesToExercise();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  auto folder = TempFolder("corpus");
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::filesystem::path out;
    // An exception ends the whole test here, since the checks below need the saved file.
    ASSERT_NO_THROW(out = Exercise(file, folder));
    // Comparing with an empty text makes a failure print what CheckPackage returned.
    EXPECT_EQ(CheckPackage(out), "");
    Workbook again = Workbook::Open(out);
    EXPECT_EQ(again.SheetName(0), "First Sheet");
    // Searches all tabs, so the check does not depend on where the copy was placed.
    bool found = false;
    for (int i = 0; i < again.SheetCount(); ++i)
      found = found || again.SheetName(i) == "O'Neil コピー";
    EXPECT_TRUE(found);
  }
}

TEST(CorpusTest, CopiesFollowTheirOwnParts) {
  auto corpus = std::filesystem::path(RIMBALO_CORPUS_DIR);
  // Fails instead of skipping without the corpus: the part names and ids below belong to these
  // particular workbooks.
  ASSERT_TRUE(std::filesystem::exists(corpus / "table01.xlsx")) << corpus;
  auto folder = TempFolder("corpus-parts");
  // A copied table gets its own id and name; a copied comment its own comments part.
  Workbook tables = Workbook::Open(corpus / "table01.xlsx");
  tables.CopySheet(0, 0);
  tables.SaveAs(folder / "table.xlsx");
  std::string first = ReadPart(folder / "table.xlsx", "xl/tables/table1.xml");
  std::string second = ReadPart(folder / "table.xlsx", "xl/tables/table2.xml");
  // Table ids and names must be unique across a workbook, so the copy of Table1 is expected with
  // id 2 and the name Table1_2, while the original keeps its own.
  EXPECT_NE(second.find("id=\"2\" name=\"Table1_2\" displayName=\"Table1_2\""), std::string::npos)
      << second;
  EXPECT_NE(first.find("id=\"1\" name=\"Table1\""), std::string::npos);
  Workbook comments = Workbook::Open(corpus / "comment01.xlsx");
  comments.CopySheet(0, 0);
  comments.SaveAs(folder / "comment.xlsx");
  EXPECT_FALSE(ReadPart(folder / "comment.xlsx", "xl/comments2.xml").empty());
  EXPECT_FALSE(ReadPart(folder / "comment.xlsx", "xl/drawings/vmlDrawing2.vml").empty());
  // A calculation chain goes once cells change.
  Workbook chain = Workbook::Open(corpus / "array_formula01.xlsx");
  EXPECT_THROW(chain.SetCellNumber(0, "A2", 1), Error);  // inside an array formula
  // The same book is used on after the refused write, so that exception must leave it fit to edit
  // and save.
  chain.SetCellNumber(0, "B1", 1);
  chain.SaveAs(folder / "chain.xlsx");
  for (const auto& name : PartNames(folder / "chain.xlsx"))
    EXPECT_EQ(name.find("calcChain"), std::string::npos);
  // The part is also declared in the content types and linked from the workbook's relationships;
  // an entry left in either would point to a part that is gone.
  EXPECT_EQ(ReadPart(folder / "chain.xlsx", "[Content_Types].xml").find("calcChain"),
            std::string::npos);
  EXPECT_EQ(ReadPart(folder / "chain.xlsx", "xl/_rels/workbook.xml.rels").find("calcChain"),
            std::string::npos);
}

// The corpus, the template once built, and the workbooks the tests build (written into
// `folder`): every kind of package the engine must handle.
std::vector<std::filesystem::path> SweepFiles(const std::filesystem::path& folder) {
  auto files = FilesToExercise();
  // These two are written on the spot, so a sweep has files to work on even with an empty corpus.
  // The folder must exist by now.
  WriteFixture(folder / "fixture.xlsx");
  WriteUserTemplate(folder / "user.xlsx");
  files.push_back(folder / "fixture.xlsx");
  files.push_back(folder / "user.xlsx");
  return files;
}

// `text` with the XML entities a reference may hold decoded.
std::string Unescape(std::string text) {
  // The ampersand comes last: decoded first, "&amp;lt;" would turn into "&lt;" and then wrongly
  // into "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    // Stepping past the character just put in keeps a decoded ampersand from starting another
    // match, so "&amp;amp;" becomes "&amp;" and stays so.
    for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
      text.replace(at, std::strlen(entity), plain);
  }
  return text;
}

bool IsNameChar(char c) {
  // The casts matter because isalnum is undefined for negative values. Bytes from 0x80 up belong
  // to UTF-8 letters and count as part of a name.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Where the package `file` still names one of the sheets `gone`, in any part, in any form
// a reference takes ("Name!", "'Name'!", "#Name!", sheet="Name", a title of app.xml).
std::vector<std::string> StaleSheetNames(const std::filesystem::path& file,
                                         const std::vector<std::string>& gone) {
  std::vector<std::string> found;
  for (const std::string& part : PartNames(file)) {
    std::string text = Unescape(ReadPart(file, part));
    for (const std::string& name : gone) {
      // The first form holds the name as it stands, the second as QuoteSheetName writes it; they
      // differ for names with an apostrophe, for instance.
      std::vector<std::string> forms = {"'" + name + "'!", QuoteSheetName(name) + "!",
                                        "sheet=\"" + name + "\""};
      // Plain element text is searched in app.xml only; elsewhere the same words could be ordinary
      // content.
      if (part == "docProps/app.xml") forms.push_back(">" + name + "<");
      if (!name.empty() && name.front() != '\'') forms.push_back(name + "!");
      for (const std::string& form : forms) {
        for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) {
          bool bare = form == name + "!";
          // An unquoted hit may be the tail of a longer name: with "Sheet1" gone, "MySheet1!A1" is
          // passed over but "(Sheet1!A1" is reported. A hit right after a quote is left to the
          // quoted forms.
          if (bare && at > 0 && (IsNameChar(text[at - 1]) || text[at - 1] == '\'')) continue;
          // Shows up to 20 bytes on either side of the hit; the start is clamped to 0 near the
          // beginning of the part.
          found.push_back(part + ": " + text.substr(at > 20 ? at - 20 : 0, form.size() + 40));
        }
      }
    }
  }
  return found;
}

// The part of sheet `name` in `file`.
std::string SheetPartOf(const std::filesystem::path& file, const std::string& name) {
  pugi::xml_document workbook, rels;
  workbook.load_string(ReadPart(file, "xl/workbook.xml").c_str());
  rels.load_string(ReadPart(file, "xl/_rels/workbook.xml.rels").c_str());
  for (pugi::xml_node sheet : workbook.document_element().child("sheets").children("sheet")) {
    if (name != sheet.attribute("name").value()) continue;
    // The workbook lists a sheet only by relationship id, so the path goes from name to r:id to
    // the Relationship's Target, which is relative to the workbook part. A name that no sheet
    // bears gives an empty text.
    pugi::xml_node rel = rels.document_element().find_child_by_attribute(
        "Relationship", "Id", sheet.attribute("r:id").value());
    return ResolveTarget("xl/workbook.xml", rel.attribute("Target").value());
  }
  return {};
}

// The names of the tables of the sheet part `sheet`.
std::set<std::string> TablesOf(const std::filesystem::path& file, const std::string& sheet) {
  std::set<std::string> names;
  pugi::xml_document rels;
  rels.load_string(ReadPart(file, RelsPartName(sheet)).c_str());
  for (pugi::xml_node rel : rels.document_element().children("Relationship")) {
    // Matches the last segment of the type URI, whatever namespace precedes it.
    if (!std::string(rel.attribute("Type").value()).ends_with("/table")) continue;
    pugi::xml_document table;
    table.load_string(
        ReadPart(file, ResolveTarget(sheet, rel.attribute("Target").value())).c_str());
    // The display name is the one formulas use, so these sets can be compared with those of
    // TablesNamedIn.
    names.insert(table.document_element().attribute("displayName").value());
  }
  return names;
}

// The tables that the formulas of part `part` name ("Sales[Amount]").
std::set<std::string> TablesNamedIn(const std::filesystem::path& file, const std::string& part) {
  // The second group is the name right before a bracket: "SUM(Sales[Amount])" gives "Sales". The
  // first group demands that no name character, bracket, quote or exclamation mark stands before
  // it, so the tail of a longer name does not match.
  static const std::regex ref(R"((^|[^A-Za-z0-9_.\\\]'!])([A-Za-z_\\][A-Za-z0-9_.\\]*)\[)");
  std::set<std::string> names;
  pugi::xml_document doc;
  doc.load_string(ReadPart(file, part).c_str());
  // Matching on local names finds these elements whatever namespace prefix the file uses.
  for (pugi::xpath_node node : doc.select_nodes("//*[local-name()='f' or "
                                                "local-name()='calculatedColumnFormula' or "
                                                "local-name()='totalsRowFormula' or "
                                                "local-name()='definedName']")) {
    std::string text = node.node().text().get();
    for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it)
      names.insert((*it)[2].str());
  }
  return names;
}

// Copies the first sheet, renames both, saves: no part names a sheet that is gone, the
// copy's formulas name its own tables only, and every table named anywhere exists.
TEST(CorpusTest, CopyAndRenameLeaveNoStaleReference) {
  auto folder = TempFolder("sweep");
  for (const auto& file : SweepFiles(folder)) {
    SCOPED_TRACE(file.filename().string());
    Workbook book = Workbook::Open(file);
    // Both old names are taken before the renames, as they are what must no longer occur in the
    // output.
    std::string first = book.SheetName(0);
    int copy = book.CopySheet(0, 0);
    std::string copyName = book.SheetName(copy);
    book.RenameSheet(0, "Erste Seite");
    // Spaces, quotes and Japanese letters force each rewritten reference to this sheet to be
    // quoted and its apostrophes doubled.
    book.RenameSheet(copy, "コピー 'x' 2");
    auto out = folder / ("out-" + file.filename().string());
    book.SaveAs(out);
    // Stops the test on a bad package, since the helpers below read its parts.
    ASSERT_EQ(CheckPackage(out), "");
    for (const std::string& stale : StaleSheetNames(out, {first, copyName})) ADD_FAILURE() << stale;
    std::string source = SheetPartOf(out, "Erste Seite"), copied = SheetPartOf(out, "コピー 'x' 2");
    ASSERT_FALSE(copied.empty());
    std::set<std::string> sourceTables = TablesOf(out, source), copyTables = TablesOf(out, copied);
    std::set<std::string> allTables;
    for (const std::string& part : PartNames(out)) {
      // Gathered over the whole package, because a formula may name a table on another sheet.
      if (part.starts_with("xl/tables/")) {
        pugi::xml_document table;
        table.load_string(ReadPart(out, part).c_str());
        allTables.insert(table.document_element().attribute("displayName").value());
      }
    }
    std::vector<std::string> copyParts = {copied, "xl/workbook.xml"};
    for (const std::string& part : PartNames(out)) {
      bool formulas = part.starts_with("xl/worksheets/") || part.starts_with("xl/tables/") ||
                      part == "xl/workbook.xml";
      // Relationship parts lie under the same folders but hold no formulas.
      if (!formulas || part.ends_with(".rels")) continue;
      for (const std::string& table : TablesNamedIn(out, part))
        EXPECT_TRUE(allTables.count(table)) << part << " names missing table " << table;
    }
    // A copied formula that still named a source table would compute from the original's data and
    // ignore edits in the copy.
    for (const std::string& table : TablesNamedIn(out, copied))
      EXPECT_FALSE(sourceTables.count(table)) << "the copy computes from " << table;
    // Catches tables lost or duplicated in copying, which the name checks above would not notice.
    EXPECT_EQ(sourceTables.size(), copyTables.size());
  }
}

// LibreOffice opens every result (one process for all files).
TEST(CorpusLibreOffice, OpensEveryResult) {
  auto files = FilesToExercise();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  auto folder = TempFolder("corpus-lo");
  std::vector<std::filesystem::path> outputs;
  for (const auto& file : files) outputs.push_back(Exercise(file, folder));
  auto pdfs = TempFolder("corpus-lo-pdf");
  ASSERT_TRUE(LibreOfficeConvert(outputs, pdfs, "pdf"));
  for (const auto& out : outputs) {
    // The converter is expected to keep the stem and change the extension; the size check rules
    // out an empty file.
    auto pdf = pdfs / out.filename().replace_extension(".pdf");
    EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0) << pdf;
  }
}

}  // namespace
}  // namespace rimbalo::xlsx::test

namespace rimbalo::xlsx::test {
namespace {

// The field of `csv` at 1-based `row` and `column`, empty when outside.
std::string Field(const std::vector<std::vector<std::string>>& csv, int row, int column) {
  if (row < 1 || row > static_cast<int>(csv.size())) return {};
  const auto& r = csv[row - 1];
  // Rows may differ in length, so the column is checked against its own row.
  return column >= 1 && column <= static_cast<int>(r.size()) ? r[column - 1] : std::string();
}

// A formula cell of `sheetXml` and the constant number cells its formula names on the same
// sheet (the corners of its ranges).
struct Dependency {
  std::string formulaCell;
  int row = 0, column = 0;                             // of the formula cell
  std::vector<std::pair<std::string, double>> inputs;  // cell and value
};

// Returns the first formula cell that reads at least one constant number on its own sheet, or
// nothing if there is none or the XML does not parse. The map sorts addresses as text, so "A10" is
// tried before "A2".
std::optional<Dependency> FindDependency(const std::string& sheetXml) {
  // Dollar signs stay outside the groups, so "$B$4" yields B and 4. The lookahead rejects a
  // following digit as well as a parenthesis; otherwise "LOG10(" would backtrack and pass as cell
  // LOG1.
  static const std::regex cellRef(
      R"((^|[^A-Za-z0-9_.!'\]$])\$?([A-Z]{1,3})\$?([0-9]+)(?![0-9(!]))");
  pugi::xml_document doc;
  if (!doc.load_string(sheetXml.c_str())) return std::nullopt;
  std::map<std::string, pugi::xml_node> cells;
  for (pugi::xml_node row : doc.document_element().child("sheetData").children("row"))
    for (pugi::xml_node c : row.children("c")) cells[c.attribute("r").value()] = c;
  for (const auto& [address, cell] : cells) {
    std::string f = cell.child_value("f");
    CellRef at;
    // A formula with an exclamation mark may read other sheets, so it is skipped whole.
    if (f.empty() || f.find('!') != std::string::npos || !ParseCellRef(address, at)) continue;
    Dependency dependency{address, at.row, at.column, {}};
    for (std::sregex_iterator it(f.begin(), f.end(), cellRef), end; it != end; ++it) {
      std::string input = (*it)[2].str() + (*it)[3].str();
      auto found = cells.find(input);
      // Keeps plain numbers only: no formula, a stored value, and no type attribute, whose absence
      // means a number.
      if (found == cells.end() || found->second.child("f") || found->second.attribute("t") ||
          !found->second.child("v"))
        continue;
      dependency.inputs.emplace_back(input, found->second.child("v").text().as_double());
    }
    if (!dependency.inputs.empty()) return dependency;
  }
  return std::nullopt;
}

// After copy and rename, a number written into the copy reaches the copy's formulas and
// leaves the original's results alone, as LibreOffice computes them.
TEST(CorpusLibreOffice, ValuesWrittenIntoTheCopyReachItsFormulas) {
  auto folder = TempFolder("sweep-lo");
  struct Case {
    std::filesystem::path out;
    Dependency dependency;
  };
  std::vector<Case> cases;
  std::vector<std::filesystem::path> outputs;
  for (const auto& file : SweepFiles(folder)) {
    Workbook book = Workbook::Open(file);
    if (!book.IsWorksheet(0)) continue;
    std::string first = book.SheetName(0);
    int copy = book.CopySheet(0, 0);
    book.RenameSheet(0, "Original");
    book.RenameSheet(copy, "Copy");
    auto out = folder / ("out-" + file.filename().string());
    // Read from the input file under the sheet's old name, since the output is not saved yet. The
    // addresses hold for the copy too.
    auto dependency = FindDependency(ReadPart(file, SheetPartOf(file, first)));
    if (dependency) {
      // Only the copy is changed: an input of 5 becomes 1005 there and stays 5 in the original, so
      // the two formula results should part.
      for (const auto& [input, value] : dependency->inputs)
        book.SetCellNumber(copy, input, value + 1000);
    }
    book.SaveAs(out);
    outputs.push_back(out);
    if (dependency) cases.push_back({out, *dependency});
  }
  if (cases.empty()) GTEST_SKIP() << "no workbook with a formula on its first sheet";
  auto csv = TempFolder("sweep-lo-csv");
  // Exports one file per sheet, named after workbook and tab, such as out-user-Original.csv and
  // out-user-Copy.csv; the plain tab names given above keep these paths predictable.
  ASSERT_TRUE(LibreOfficeConvert(outputs, csv,
                                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                                 "false,false,-1"));
  for (const Case& c : cases) {
    std::string stem = c.out.stem().string();
    SCOPED_TRACE(stem + " " + c.dependency.formulaCell);
    auto original = rimbalo::test::CsvRows(ReadText(csv / (stem + "-Original.csv")));
    auto copied = rimbalo::test::CsvRows(ReadText(csv / (stem + "-Copy.csv")));
    // Without this, a missing export would read as an empty field, differ from the original's
    // result and let the comparison pass.
    ASSERT_FALSE(copied.empty());
    EXPECT_NE(Field(copied, c.dependency.row, c.dependency.column),
              Field(original, c.dependency.row, c.dependency.column));
  }
}

}  // namespace
}  // namespace rimbalo::xlsx::test
