// The template workbook as the program relies on it: two worksheets with the input cells where
// the program writes, formulas and charts that read only their own sheet, one A4 page per sheet,
// and a table that LibreOffice computes from the input cells.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zip.h>
#include <pugixml.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/ExecutableSearch.h"
#include "tests/support/OutputReader.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

const std::array<std::string, 2> kSheets = {"売上高", "経常利益"};

// The bytes of a whole file.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The uncompressed content of one package part, or nothing when the part is missing.
std::optional<std::string> ReadPart(const fs::path& package, const std::string& part) {
  int err = 0;
  zip_t* zip = zip_open(package.c_str(), ZIP_RDONLY, &err);
  if (!zip) return std::nullopt;
  std::optional<std::string> result;
  zip_stat_t st;
  if (zip_stat(zip, part.c_str(), 0, &st) == 0) {
    if (zip_file_t* file = zip_fopen(zip, part.c_str(), 0)) {
      std::string data(st.size, '\0');
      if (zip_fread(file, data.data(), st.size) == static_cast<zip_int64_t>(st.size))
        result = std::move(data);
      zip_fclose(file);
    }
  }
  zip_discard(zip);
  return result;
}

// Replaces one part of a package in place.
bool ReplacePart(const fs::path& package, const std::string& part, const std::string& data) {
  int err = 0;
  zip_t* zip = zip_open(package.c_str(), 0, &err);
  if (!zip) return false;
  zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
  const zip_int64_t index = zip_name_locate(zip, part.c_str(), 0);
  const bool ok = source && index >= 0 && zip_file_replace(zip, index, source, 0) == 0;
  if (!ok) zip_source_free(source);
  return zip_close(zip) == 0 && ok;
}

// Runs a program with the given arguments (no shell) and returns its exit status.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Converts a workbook with LibreOffice (private profile) into the folder; true when it worked.
bool Convert(const fs::path& workbook, const std::string& filter, const fs::path& outDir) {
  return rimbalo::test::ConvertWithLibreOffice({workbook}, outDir, filter, outDir / "profile");
}

TEST(TemplateWorkbook, SheetsComeInTheOrderTheProgramAddressesThem) {
  const auto workbook = ReadPart(RIMBALO_TEMPLATE_FILE, "xl/workbook.xml");
  ASSERT_TRUE(workbook);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(workbook->c_str()));
  const auto sheets = doc.select_nodes("/workbook/sheets/sheet");
  ASSERT_EQ(sheets.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sheets[i].node().attribute("name").value(), kSheets[i]);
    // The print area is scoped to its sheet, so a copied sheet takes its own along.
    const std::string xpath =
        "/workbook/definedNames/definedName[@name='_xlnm.Print_Area'][@localSheetId='" +
        std::to_string(i) + "']";
    EXPECT_EQ(std::string(doc.select_node(xpath.c_str()).node().child_value()),
              "'" + kSheets[i] + "'!$B$1:$O$43");
  }
}

TEST(TemplateWorkbook, EachSheetHasTheInputCellsAndReadsOnlyItself) {
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kSheets[i]);
    const std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    const auto xml = ReadPart(RIMBALO_TEMPLATE_FILE, part);
    ASSERT_TRUE(xml);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml->c_str()));
    const auto ws = doc.child("worksheet");

    // B1 spans both charts; N31 reaches the table's right edge.
    EXPECT_TRUE(ws.select_node("mergeCells/mergeCell[@ref='B1:O1']"));
    EXPECT_TRUE(ws.select_node("mergeCells/mergeCell[@ref='N31:O31']"));
    EXPECT_TRUE(ws.select_node("sheetData/row/c[@r='B1']"));
    const auto setup = ws.child("pageSetup");
    EXPECT_STREQ(setup.attribute("orientation").value(), "landscape");
    EXPECT_STREQ(setup.attribute("paperSize").value(), "9");
    EXPECT_STREQ(ws.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").value(), "1");
    EXPECT_STREQ(ws.child("printOptions").attribute("horizontalCentered").value(), "1");

    // Formulas name no sheet, so a copy computes from its own cells.
    int formulas = 0;
    for (auto f : ws.select_nodes("sheetData/row/c/f")) {
      ++formulas;
      EXPECT_EQ(std::string(f.node().child_value()).find('!'), std::string::npos)
          << f.parent().attribute("r").value();
    }
    EXPECT_GT(formulas, 0);

    // The figures' cells are blank; the month row holds numbers; N31 is there to be written.
    for (const char* row : {"33", "34", "42"})
      for (char col = 'C'; col <= 'N'; ++col) {
        const std::string ref = col + std::string(row);
        const auto cell = ws.select_node(("sheetData/row/c[@r='" + ref + "']").c_str()).node();
        EXPECT_TRUE(cell) << ref;
        EXPECT_FALSE(cell.child("v") || cell.child("f")) << ref;
      }
    for (char col = 'C'; col <= 'N'; ++col) {
      const std::string ref = col + std::string("32");
      const auto cell = ws.select_node(("sheetData/row/c[@r='" + ref + "']").c_str()).node();
      EXPECT_STREQ(cell.attribute("t").value(), "") << ref;
      EXPECT_TRUE(cell.child("v")) << ref;
    }
  }
}

TEST(TemplateWorkbook, ChartsReadOnlyTheirOwnSheetAndLabelMonthsThemselves) {
  // Each sheet's drawing holds two charts; find them through the relationships.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kSheets[i]);
    const auto rels = ReadPart(RIMBALO_TEMPLATE_FILE,
                               "xl/drawings/_rels/drawing" + std::to_string(i + 1) + ".xml.rels");
    ASSERT_TRUE(rels);
    pugi::xml_document relDoc;
    ASSERT_TRUE(relDoc.load_string(rels->c_str()));
    int charts = 0;
    for (auto rel : relDoc.child("Relationships").children("Relationship")) {
      const std::string target = rel.attribute("Target").value();  // ../charts/chartN.xml
      const auto chart = ReadPart(RIMBALO_TEMPLATE_FILE, "xl/" + target.substr(3));
      ASSERT_TRUE(chart) << target;
      ++charts;
      const std::regex ref("<c:f>([^<]*)</c:f>");
      int refs = 0;
      for (auto it = std::sregex_iterator(chart->begin(), chart->end(), ref);
           it != std::sregex_iterator(); ++it, ++refs)
        EXPECT_EQ((*it)[1].str().rfind("'" + kSheets[i] + "'!", 0), 0u) << (*it)[1].str();
      EXPECT_EQ(refs, 6);  // three series, each with values and month categories
      // The line of the current year comes from its hidden chart row, whose months still
      // to come are missing values that draw no line.
      if (chart->find("<c:lineChart>") != std::string::npos) {
        EXPECT_NE(chart->find("'" + kSheets[i] + "'!$C$45:$N$45"), std::string::npos);
        EXPECT_EQ(chart->find("<c:plotVisOnly"), std::string::npos);
        EXPECT_NE(chart->find("<c:dispBlanksAs val=\"span\"/>"), std::string::npos);
      }
      EXPECT_NE(chart->find("<c:numFmt formatCode=\"0&quot;月&quot;\" sourceLinked=\"0\"/>"),
                std::string::npos);
    }
    EXPECT_EQ(charts, 2);
  }
}

TEST(TemplateWorkbook, GeneratorIsReproducibleAndKeepsExistingFiles) {
  rimbalo::test::TempFolder dir;
  const fs::path again = dir.Path() / "Org.xlsx";
  ASSERT_EQ(RunProgram({RIMBALO_TEMPLATE_GENERATOR, again.string()}), 0);
  EXPECT_EQ(ReadFile(again), ReadFile(RIMBALO_TEMPLATE_FILE));

  // Without --replace an existing file stays as it was.
  { std::ofstream(again, std::ios::binary) << "keep me"; }
  EXPECT_NE(RunProgram({RIMBALO_TEMPLATE_GENERATOR, again.string()}), 0);
  EXPECT_EQ(ReadFile(again), "keep me");
  EXPECT_FALSE(fs::exists(dir.Path() / "Org.xlsx.part"));
  EXPECT_EQ(RunProgram({RIMBALO_TEMPLATE_GENERATOR, "--replace", again.string()}), 0);
  EXPECT_EQ(ReadFile(again), ReadFile(RIMBALO_TEMPLATE_FILE));
}

// Puts a number into a blank input cell of the sheet XML.
void SetNumber(pugi::xml_node sheet, const std::string& ref, double value) {
  auto cell = sheet.select_node(("sheetData/row/c[@r='" + ref + "']").c_str()).node();
  ASSERT_TRUE(cell) << ref;
  cell.append_child("v").text().set(value);
}

// The first sheet as LibreOffice computes it from figures put into its input cells (missing
// months blank) with the month row of a fiscal year starting in January: the cells as CSV
// rows, or nothing when LibreOffice failed.
std::optional<std::vector<std::vector<std::string>>> ComputeWithLibreOffice(
    const rimbalo::test::TempFolder& dir, const std::array<std::vector<double>, 3>& figures) {
  const fs::path filled = dir.Path() / "filled.xlsx";
  fs::copy_file(RIMBALO_TEMPLATE_FILE, filled);
  const auto xml = ReadPart(filled, "xl/worksheets/sheet1.xml");
  if (!xml) return std::nullopt;
  pugi::xml_document doc;
  if (!doc.load_string(xml->c_str())) return std::nullopt;
  auto ws = doc.child("worksheet");
  const std::array<const char*, 3> rows = {"33", "34", "42"};
  for (int p = 0; p < 3; ++p)
    for (size_t m = 0; m < figures[p].size(); ++m)
      SetNumber(ws, std::string(1, static_cast<char>('C' + m)) + rows[p], figures[p][m]);
  for (int m = 0; m < 12; ++m)
    ws.select_node(("sheetData/row/c[@r='" + std::string(1, 'C' + m) + "32']").c_str())
        .node()
        .child("v")
        .text()
        .set(m + 1);
  // Drop the cached results, as the program does for a sheet it writes.
  for (auto f : ws.select_nodes("sheetData/row/c/f")) {
    auto cell = f.parent();
    cell.remove_child("v");
    cell.remove_attribute("t");
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  if (!ReplacePart(filled, "xl/worksheets/sheet1.xml", out.str())) return std::nullopt;
  if (!Convert(filled, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false",
               dir.Path()))
    return std::nullopt;
  std::ifstream csv(dir.Path() / "filled.csv");
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(csv, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) {
      if (f.size() > 2 && f.front() == '"') f = f.substr(1, f.size() - 2);
      fields.push_back(f);
    }
    fields.resize(15);
    lines.push_back(fields);
  }
  return lines;
}

// Row number (1-based) and the expected texts from column C on, as LibreOffice shows them;
// a percentage is compared as a number, "*" is not compared.
struct ExpectedRow {
  int row;
  std::vector<std::string> fromC;
};

void ExpectRows(const std::vector<std::vector<std::string>>& lines,
                const std::vector<ExpectedRow>& expected) {
  for (const auto& e : expected) {
    SCOPED_TRACE("row " + std::to_string(e.row));
    ASSERT_GE(lines.size(), static_cast<size_t>(e.row));
    for (size_t k = 0; k < e.fromC.size(); ++k) {
      const std::string got = lines[e.row - 1][2 + k];
      const std::string& want = e.fromC[k];
      if (want == "*") continue;
      const char col = static_cast<char>('C' + k);
      if (want.find('%') != std::string::npos && got.find('%') != std::string::npos) {
        EXPECT_NEAR(std::stod(got), std::stod(want), 0.01) << col;
      } else {
        EXPECT_EQ(got, want) << col;
      }
    }
  }
}

TEST(TemplateWorkbook, LibreOfficeComputesTheTableFromTheInputCells) {
  if (!rimbalo::FindOnPath({"soffice"})) GTEST_SKIP() << "LibreOffice is not installed";
  rimbalo::test::TempFolder dir;
  // 当期, 前期 and 前々期 for four months; the rest stay blank. The second month has no previous
  // figure and the third a loss the year before, so their ratios must stay empty. The year
  // is not over, so the totals are not compared.
  const auto lines =
      ComputeWithLibreOffice(dir, {{{100, 50, 30, -20}, {80, 0, -10, 40}, {70, 20, 10, 5}}});
  ASSERT_TRUE(lines);
  const std::string _ = "*";
  ExpectRows(*lines, {
                         {32, {"1", "2", "3", "4", _, _, _, _, _, _, _, _, "合計"}},
                         {33, {"100", "50", "30", "-20"}},
                         {35, {"20", "50", "40", "-60", _, _, _, _, _, _, _, _, ""}},  // 前年差
                         {36, {"125%", "", "", "-50%", _, _, _, _, _, _, _, _, ""}},   // 前年比
                         {37, {"100", "150", "180", "160", ""}},              // 当期累計
                         {38, {"80", "80", "70", "110", "110"}},              // 前期累計
                         {39, {"20", "70", "110", "50", ""}},                 // 累計前年差
                         {40, {"125%", "187.5%", "257.14%", "145.45%", ""}},  // 累計前年比
                         {42, {"70", "20", "10", "5", _, _, _, _, _, _, _, _, "105"}},
                         {43, {"70", "90", "100", "105", "105"}},  // 前々期累計
                     });
  EXPECT_EQ((*lines)[32][14], "160");
  EXPECT_EQ((*lines)[33][14], "110");
}

TEST(TemplateWorkbook, LibreOfficeLeavesTheMonthsToComeOfAnUnfinishedYearBlank) {
  if (!rimbalo::FindOnPath({"soffice"})) GTEST_SKIP() << "LibreOffice is not installed";
  rimbalo::test::TempFolder dir;
  // Seven months of the current year as the program writes them: 0 for the months still to
  // come, and a real 0 in the third month, before the last figure.
  const std::vector<double> previous = {80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
  const auto lines = ComputeWithLibreOffice(
      dir, {{{100, 110, 0, 120, 130, -10, 140, 0, 0, 0, 0, 0}, previous, previous}});
  ASSERT_TRUE(lines);
  const std::string _ = "*";
  ExpectRows(
      *lines,
      {
          {35, {"20", "20", "-100", "10", "10", "-140", "0", "", "", "", "", "", ""}},
          {36,
           {"125%", "122.22%", "0%", "109.09%", "108.33%", "-7.69%", "100%", "", "", "", "", "",
            ""}},
          {37, {"100", "210", "210", "330", "460", "450", "590", "", "", "", "", ""}},
          {38,
           {"80", "170", "270", "380", "500", "630", "770", "920", "1080", "1250", "1430", "1620"}},
          {39, {"20", "40", "-60", "-50", "-40", "-180", "-180", "", "", "", "", ""}},
          {40, {_, _, _, _, _, _, "76.62%", "", "", "", "", ""}},
          // The previous years are whole.
          {43,
           {"80", "170", "270", "380", "500", "630", "770", "920", "1080", "1250", "1430", "1620"}},
          // The trend chart's row: the year so far, then gaps; O45 counts its months.
          {45,
           {"100", "110", "0", "120", "130", "-10", "140", "#N/A", "#N/A", "#N/A", "#N/A", "#N/A",
            "7"}},
      });
}

TEST(TemplateWorkbook, PreviewPrintsAsOneA4PagePerSheet) {
  if (!rimbalo::FindOnPath({"soffice"})) GTEST_SKIP() << "LibreOffice is not installed";
  rimbalo::test::TempFolder dir;
  const fs::path preview = dir.Path() / "preview.xlsx";
  ASSERT_EQ(RunProgram({RIMBALO_TEMPLATE_GENERATOR, "--preview", preview.string()}), 0);
  ASSERT_TRUE(Convert(preview, "pdf", dir.Path()));
  const std::string pdf = ReadFile(dir.Path() / "preview.pdf");
  const std::regex page("/Type\\s*/Page[^s]");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 2);
  // A4 landscape, in points.
  EXPECT_NE(pdf.find("/MediaBox[0 0 841.8"), std::string::npos);
}

}  // namespace
