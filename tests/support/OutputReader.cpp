/*
 * Reads generated workbooks and PDFs back so that tests can compare their content. There are two
 * ways into a workbook: ReadWithLibreOffice converts it to CSV and parses that into grids, showing
 * what a spreadsheet program makes of it, while ReadPackage takes names, colours and cells
 * straight from the package. PDFs go through pdftotext. The external tools run as shell commands
 * and must be installed.
 */
#include "tests/support/OutputReader.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "generate/pdf/OfficeProfile.h"
#include "tests/support/PackageReader.h"
#include "tests/support/TempFolder.h"

namespace rimbalo::test {
namespace {

// Runs a command line made only of test-controlled paths; throws when it fails.
void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Keeps a path with spaces together as one shell argument.
std::string Quote(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

}  // namespace

// Walks the text once, with quoted telling whether commas and line breaks are content or
// separators. A blank line inside the text becomes a row with one empty cell.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote inside a quoted cell stands for one: "a""b" gives a"b. This has to be
      // tested before the closing quote.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n' || c == '\r') {
      // Takes CR LF as one line end; otherwise each such line would be followed by an extra row.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.back().push_back(std::move(cell));
      cell.clear();
      rows.emplace_back();
    } else {
      cell += c;
    }
  }
  // Completes a last line that has no line break. After "a," the row already holds a, so the empty
  // cell behind the comma is added too.
  if (!cell.empty() || !rows.back().empty()) rows.back().push_back(cell);
  // A final line break leaves an empty row behind, which is dropped; empty text therefore gives no
  // rows.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string Grid::At(const std::string& cell) const {
  size_t i = 0;
  int column = 0;
  // Reads the letters as a number without a zero digit: AB gives 1, then 1 * 26 + 2 = 28. Small
  // letters count as capitals.
  while (i < cell.size() && std::isalpha(static_cast<unsigned char>(cell[i])))
    column = column * 26 + (std::toupper(static_cast<unsigned char>(cell[i++])) - 'A' + 1);
  const int row = std::atoi(cell.c_str() + i);
  // A place outside the grid reads as empty, as does a reference without a row number, for which
  // atoi gives 0.
  if (row < 1 || row > static_cast<int>(rows_.size())) return "";
  const auto& r = rows_[row - 1];
  return column >= 1 && column <= static_cast<int>(r.size()) ? r[column - 1] : "";
}

double Grid::Number(const std::string& cell) const {
  // Text that is no number, or an empty cell, gives 0; use At to tell these from a stored zero.
  return std::atof(At(cell).c_str());
}

bool ConvertWithLibreOffice(const std::vector<std::filesystem::path>& files,
                            const std::filesystem::path& outDir, const std::string& filter,
                            const std::filesystem::path& profile) {
  // The profile has to be seeded before soffice starts with it. A profile of its own also keeps
  // the run apart from the user's LibreOffice.
  SeedOfficeProfile(profile, "");
  std::string command = "soffice -env:UserInstallation=" + FileUrl(profile) +
                        " --headless --norestore --convert-to '" + filter + "' --outdir " +
                        Quote(outDir);
  for (const auto& file : files) command += " " + Quote(file);
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::map<std::filesystem::path, std::map<std::string, Grid>> ReadWithLibreOffice(
    const std::vector<std::filesystem::path>& workbooks, const std::filesystem::path& work) {
  const auto folder = work / "csv";
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> copies;
  for (size_t i = 0; i < workbooks.size(); ++i) {
    // The number in the copy's name leads back to the workbook later, even if several inputs share
    // a file name. copy_file throws when the target exists, so each call needs a fresh work
    // folder.
    copies.push_back(folder / ("f" + std::to_string(i) + ".xlsx"));
    std::filesystem::copy_file(workbooks[i], copies.back());
  }
  // With these options each sheet goes to its own file, named after the copy and the sheet, such
  // as f0-Name.csv.
  if (!ConvertWithLibreOffice(copies, folder,
                              "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                              "false,false,-1",
                              work / "profile"))
    throw std::runtime_error("LibreOffice could not read the workbooks back");

  std::map<std::filesystem::path, std::map<std::string, Grid>> result;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".csv") continue;
    // The copies' names contain no dash, so the first one ends the number and any dash in the
    // sheet's name is kept.
    const auto dash = name.find('-');
    const size_t index = std::stoul(name.substr(1, dash - 1));
    // Cuts off the prefix and the four characters of ".csv": f12-Sheet.csv has 13 characters and
    // its dash at 3, which leaves 5, Sheet.
    const std::string sheet = name.substr(dash + 1, name.size() - dash - 1 - 4);
    result[workbooks.at(index)][sheet] = Grid(CsvRows(ReadText(e.path())));
  }
  return result;
}

std::string PdfText(const std::filesystem::path& pdf) {
  // The text file is written beside the PDF under the same base name and removed after reading, so
  // a .txt already there would be lost.
  const auto text = std::filesystem::path(pdf).replace_extension(".txt");
  Run("pdftotext -enc UTF-8 " + Quote(pdf) + " " + Quote(text));
  std::string content = ReadText(text);
  std::filesystem::remove(text);
  return content;
}

std::vector<PackageSheet> ReadPackage(const std::filesystem::path& workbook) {
  std::vector<PackageSheet> sheets;
  for (SheetContent& content : ReadSheets(workbook)) {
    PackageSheet sheet{std::move(content.name), std::move(content.tabColor), "",
                       std::move(content.cells)};
    // Without an alignment for B1 the field stays empty. The alignment map was not moved from
    // above, so it can still be searched.
    if (auto b1 = content.alignment.find("B1"); b1 != content.alignment.end()) {
      sheet.b1Alignment = b1->second;
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

std::string Argb(uint32_t bgr) {
  char text[16];
  // The lowest byte of the input is red, so the order turns round: 0x123456 gives FF563412, with
  // full opacity in front.
  std::snprintf(text, sizeof text, "FF%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF,
                (bgr >> 16) & 0xFF);
  return text;
}

std::vector<std::string> Names(const std::vector<PackageSheet>& sheets) {
  std::vector<std::string> names;
  for (const auto& s : sheets) names.push_back(s.name);
  return names;
}

}  // namespace rimbalo::test
