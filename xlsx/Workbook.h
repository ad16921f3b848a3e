#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "xlsx/CellValue.h"

// The native workbook engine: edits an .xlsx package in place of a spreadsheet
// application. Parts a run does not touch are written out byte for byte.

namespace rimbalo::xlsx {

// Every failure of the engine: what failed and where, in words a user can act on.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class HorizontalAlignment { Left, Center, Right };

class Package;  // the zip package and its parts

// What Workbook::Calculate could not compute.
struct CalculationReport {
  bool complete = true;  // every formula of every worksheet has its result
  // What it does not compute, once each ("function FOO", "a table reference", …).
  std::vector<std::string> unsupported;
};

// The parsed parts that print one worksheet, for a renderer. Nodes stay valid until the
// workbook changes; a missing part is an empty node.
struct PrintDocuments {
  std::string sheetName;
  pugi::xml_node worksheet;      // <worksheet>
  pugi::xml_node styles;         // <styleSheet>
  pugi::xml_node sharedStrings;  // <sst>
  pugi::xml_node theme;          // <a:theme>
  std::string printArea;         // the sheet's print area as its defined name gives it, or ""
  bool date1904 = false;
  pugi::xml_node drawing;  // <xdr:wsDr>
  // The drawing's charts by their relationship id ("rId1" → <c:chartSpace>).
  std::vector<std::pair<std::string, pugi::xml_node>> charts;
  // Parts hanging off the sheet that are neither its drawing nor charts (images, comments'
  // shapes, …), by media type: what a renderer that does not draw them must know of.
  std::vector<std::string> otherParts;
};

class Workbook {
 public:
  // Opens an .xlsx package. Throws Error when it is missing, not a zip, lacks a part
  // or holds malformed XML.
  static Workbook Open(const std::filesystem::path& file);
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  // Sheets in tab order, counted from 0 (worksheets and chart sheets alike).
  int SheetCount() const;
  std::string SheetName(int sheet) const;
  bool IsWorksheet(int sheet) const;
  // Reads the worksheet `sheet` now, throwing Error when its XML is broken, so a broken
  // template is refused when opened rather than at its first write.
  void ReadSheet(int sheet);

  // Copies `sheet` with everything hanging off it to stand directly behind `after`,
  // named as the spreadsheet names copies ("売上高 (2)"). Returns the copy's index.
  int CopySheet(int sheet, int after);
  // Renames `sheet`, updating every reference to it. Throws Error for a name the
  // spreadsheet refuses (length, characters, apostrophes, taken, "History"). U+FFFE and
  // U+FFFF, which XML forbids, are dropped from the name first.
  void RenameSheet(int sheet, const std::string& name);
  void SetTabColor(int sheet, uint32_t bgr);  // 0x00BBGGRR

  // Single cells by A1 address, keeping the cell's style. Text is always stored as text.
  void SetCellNumber(int sheet, const std::string& cell, double value);
  void SetCellText(int sheet, const std::string& cell, const std::string& utf8);
  void SetCellAlignment(int sheet, const std::string& cell, HorizontalAlignment alignment);

  // Computes every formula of the worksheets from their cells and stores each result as its
  // cell's cached value, which pages show and readers that do not recalculate show; the
  // recalculation on load stays asked for. A cell whose formula cannot be computed keeps no
  // cached value, and the report names what was not computed.
  CalculationReport Calculate();
  // The value of `formula` (without '=') written for cell `anchor` of worksheet `sheet` as
  // if it stood in `cell`, its relative references moved by the distance between the two,
  // over the values Calculate stored: a conditional format's rule (written for the first
  // cell of its range) applied to one of its cells.
  CellValue Evaluate(int sheet, const std::string& formula, const std::string& anchor,
                     const std::string& cell);
  // The parsed parts that print worksheet `sheet`; throws Error for a chart sheet.
  PrintDocuments Documents(int sheet);
  // Lets the engine set aside parsed parts beyond its resident limit, as its own operations
  // do, so that printing thousands of sheets one by one keeps memory bounded. Nodes handed
  // out by Documents before are invalid afterwards.
  void SetAsideDocuments();
  // The index of the sheet named `name` (ignoring case, as references do), or -1.
  int FindSheet(const std::string& name) const;

  // How many parsed documents of copied sheets' parts stay in memory; the others wait
  // compressed and are parsed again when touched. The output does not depend on it.
  void SetResidentPartLimit(size_t parts);

  // Writes the workbook to `file` through a temporary file renamed into place once its data
  // is on the disk (in a SaveGroup, with the group's sync). Never replaces an existing
  // file: throws Error naming it instead.
  void SaveAs(const std::filesystem::path& file);
  // Writes the current state to `file` for rendering, leaving the workbook as it is. Not
  // synced: a snapshot is a passing copy, not a kept file.
  void SaveSnapshot(const std::filesystem::path& file) const;
  // Writes only the sheets [firstSheet, firstSheet + sheetCount), in order, for rendering
  // a big workbook in parts: they print as they do in the whole workbook. Leaves the
  // workbook as it is; throws Error for a range outside the sheets.
  void SaveSnapshot(const std::filesystem::path& file, int firstSheet, int sheetCount) const;

 private:
  explicit Workbook(std::unique_ptr<Package> package);
  std::unique_ptr<Package> package_;
};

}  // namespace rimbalo::xlsx
