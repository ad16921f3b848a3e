#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rimbalo::test {

// The rows of CSV text (comma, double quotes, quotes doubled inside), fields unquoted;
// lines end in LF or CR LF, and a last line break starts no row.
std::vector<std::vector<std::string>> CsvRows(const std::string& text);

// A sheet's cells as text, by row and column from A1.
class Grid {
 public:
  Grid() = default;
  explicit Grid(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
  // The text of the cell at an A1 address; empty beyond the data.
  std::string At(const std::string& cell) const;
  // The number in that cell (0 when it holds none).
  double Number(const std::string& cell) const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

// Converts `files` with LibreOffice headless into `outDir` by `filter`, its user profile
// seeded in `profile`; true when LibreOffice ran to its end.
bool ConvertWithLibreOffice(const std::vector<std::filesystem::path>& files,
                            const std::filesystem::path& outDir, const std::string& filter,
                            const std::filesystem::path& profile);

// Workbooks read back by LibreOffice: every sheet recalculated and exported as CSV, in
// one LibreOffice process for all files. Keyed by file, then by sheet name.
std::map<std::filesystem::path, std::map<std::string, Grid>> ReadWithLibreOffice(
    const std::vector<std::filesystem::path>& workbooks, const std::filesystem::path& work);

// The text of a PDF document, by pdftotext.
std::string PdfText(const std::filesystem::path& pdf);

// What the package XML of a workbook says about one sheet.
struct PackageSheet {
  std::string name;
  std::string tabColor;     // the ARGB text of the tab colour, empty when none
  std::string b1Alignment;  // the horizontal alignment of B1's style, empty when none
  std::map<std::string, std::string> values;  // the stored value of each cell, by address
};

// The sheets of a workbook in tab order, read with libzip and pugixml.
std::vector<PackageSheet> ReadPackage(const std::filesystem::path& workbook);

// The ARGB text a spreadsheet writes for a 0x00BBGGRR colour.
std::string Argb(uint32_t bgr);

// The names of the sheets of `sheets`, in tab order.
std::vector<std::string> Names(const std::vector<PackageSheet>& sheets);

}  // namespace rimbalo::test
