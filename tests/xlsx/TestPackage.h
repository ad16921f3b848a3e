#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PackageWriter.h"
#include "tests/support/TempFolder.h"

// Helpers for the engine's tests: a small fixture workbook, part access, checks.

namespace rimbalo::xlsx::test {

// A fresh empty folder under the system's temporary folder.
std::filesystem::path TempFolder(const std::string& name);
// Writes the fixture: sheets "売上高", "経常利益", "メモ"; line charts over row 33; totals in
// column O; a cross-sheet formula; print areas and print titles.
void WriteFixture(const std::filesystem::path& file);
// The uncompressed content of `part` in the package `file` ("" when missing).
std::string ReadPart(const std::filesystem::path& file, const std::string& part);
// The names of all parts of `file`.
std::vector<std::string> PartNames(const std::filesystem::path& file);
// Writes a package holding `parts` (name, content), in that order.
using rimbalo::test::WritePackage;
// Writes a user's own template as the spreadsheet application writes one: sheet "Data" with
// table "Sales" (structured references in cells, calculated column, totals row and a name
// scoped to the sheet), an x14 list validation and a conditional format on sheet "Lists",
// a chart with c15 full references, a shape linking to "#Lists!A1" with a text link, a form
// check box linked to Lists, a comment (legacy drawing) and code names. Sheet "Lists" holds
// the list, a table "Codes" and formulas on Data's table.
void WriteUserTemplate(const std::filesystem::path& file);
// Checks that every XML part of `file` parses and that the engine opens it again;
// returns a description of the first problem, empty when valid.
std::string CheckPackage(const std::filesystem::path& file);
// The workbooks of the corpus written by the spreadsheet application itself.
std::vector<std::filesystem::path> CorpusFiles();
// The template next to the executables, or empty when it has not been built.
std::filesystem::path TemplateFile();
// Converts `files` with LibreOffice headless into `outDir` using `filter`; true when it ran.
bool LibreOfficeConvert(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& outDir, const std::string& filter);
// The content of a text file.
using rimbalo::test::ReadText;

}  // namespace rimbalo::xlsx::test
