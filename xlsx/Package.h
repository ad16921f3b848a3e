#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xlsx/Calculator.h"
#include "xlsx/CellRef.h"
#include "xlsx/ContentTypes.h"
#include "xlsx/DocProps.h"
#include "xlsx/PartCopier.h"
#include "xlsx/PartStore.h"
#include "xlsx/SheetRangeView.h"
#include "xlsx/Styles.h"
#include "xlsx/WorkbookPart.h"
#include "xlsx/WorksheetPart.h"

// An open workbook package: ties the parts together for the operations of a run.

namespace rimbalo::xlsx {

struct PrintDocuments;

class Package {
 public:
  // Opens `file`; throws Error when it is not a readable workbook package.
  explicit Package(const std::filesystem::path& file);

  // Sheets in tab order.
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // The tab name of `sheet`.
  const std::string& SheetName(int sheet) const;
  // Whether `sheet` is a worksheet (not a chart sheet).
  bool IsWorksheet(int sheet) const;
  // Parses the worksheet `sheet`; throws Error when it is broken.
  void ReadSheet(int sheet);
  // Copies `sheet` behind `after`; returns the copy's index.
  int CopySheet(int sheet, int after);
  // Renames `sheet` and every reference to it; U+FFFE and U+FFFF are dropped from the name.
  void RenameSheet(int sheet, const std::string& requested);
  // Sets the tab colour from a 0x00BBGGRR value.
  void SetTabColor(int sheet, uint32_t bgr);
  // Writes a number into a cell.
  void SetCellNumber(int sheet, const std::string& cell, double value);
  // Writes a text into a cell.
  void SetCellText(int sheet, const std::string& cell, const std::string& utf8);
  // Sets a cell's horizontal alignment: "left", "center" or "right".
  void SetCellAlignment(int sheet, const std::string& cell, const std::string& horizontal);
  // Writes the package to `target`, which must not exist; `durable` syncs the data first.
  void Save(const std::filesystem::path& target, bool durable);
  // Writes only the sheets [first, first + count) to `target`, leaving the package as it is.
  void SaveRange(const std::filesystem::path& target, int first, int count);
  // Computes the worksheets' formulas and stores their results (see Workbook::Calculate).
  CalculationReport Calculate();
  // `formula` written for `anchor` evaluated at `cell` of `sheet` (see Workbook::Evaluate).
  CellValue Evaluate(int sheet, const std::string& formula, const std::string& anchor,
                     const std::string& cell);
  // Unloads documents of copied parts beyond the resident limit (see Relieve).
  void SetAside() { Relieve(); }
  // How many documents of copied parts may stay parsed; the rest wait compressed.
  void SetResidentPartLimit(size_t parts) { store_.SetResidentLimit(parts); }
  // The deflate level of parts written anew (1 fastest .. 9 smallest).
  void SetCompressionLevel(int level) { level_ = level; }
  // The parsed parts that print worksheet `sheet` (see Workbook::Documents).
  PrintDocuments Documents(int sheet);
  // The index of the sheet named `name`, ignoring case, or -1.
  int FindSheet(const std::string& name) const;

 private:
  // Throws Error for a workbook with macros, which no saved .xlsx may carry.
  void RefuseMacros(const std::filesystem::path& file);

  struct SheetState {
    std::unique_ptr<WorksheetPart> cells;  // worksheets only
    bool written = false;
    std::optional<std::vector<Part*>> tables;  // the sheet's table parts, once looked up
    SheetCalcState calc;
  };
  // The sheets as the calculator sees them.
  const CalcWorkbook& CalcView();

  // Unloads the documents of copied parts beyond the resident limit; called where no
  // reference into a document is held.
  void Relieve();
  // Forgets what holds only while the package stays as it is; called before any change.
  void Changing();
  // Throws Error unless `sheet` is a valid index.
  void CheckIndex(int sheet) const;
  // The worksheet `sheet` for writing cells, marked as written.
  WorksheetPart& Cells(int sheet, const std::string& cell, CellRef& ref);
  // Records that `sheet` holds written values.
  void MarkWritten(int sheet);
  // The styles part, opened on first use.
  Styles& StylesPart();
  // Makes sure `part.sheetRefs` is known.
  void EnsureRefs(Part& part);
  // Whether `part` of media type `type` may hold references to sheets or tables.
  bool HoldsReferences(const Part& part, const std::string& type) const;
  // Points the parts copied for sheet copy `copyName` at the copy and its tables, and gives
  // their legacy shapes and code name ids of their own.
  void FollowCopy(const std::vector<std::pair<Part*, std::string>>& copied,
                  const std::string& sourceFolded, const std::string& copyName,
                  const std::unordered_map<std::string, std::string>& tableRenames);
  // A code name for a copied sheet, unique in the workbook.
  std::string FreeCodeName();
  // The table parts of worksheet `sheet`.
  const std::vector<Part*>& Tables(int sheet);
  // The text to write into `ref` of `sheet`: `text` itself, or when `ref` is a table's
  // header cell, the column name the table will take for it (set `table` and `column`).
  std::string HeaderText(int sheet, const CellRef& ref, const std::string& text, Part*& table,
                         int& column);
  // Names column `column` of `table` `name`, and every structured reference to it.
  void RenameTableColumn(Part& table, int column, const std::string& name);
  // Files the formula parts not yet indexed under the sheets they refer to.
  void IndexFormulaParts();
  // Gives a copied table a workbook-wide unique id and name; records folded old → new.
  void RenumberTable(Part& table, std::unordered_map<std::string, std::string>& renames);
  // Brings derived parts in step before a save; nothing to do when nothing changed since.
  void PrepareSave();

  PartStore store_;
  std::unique_ptr<ContentTypes> types_;
  std::unique_ptr<WorkbookPart> workbook_;
  std::vector<SheetState> sheets_;
  std::unordered_map<const Part*, WorksheetPart*> cellsOf_;  // worksheet part → its cells
  std::unique_ptr<Styles> styles_;
  std::unique_ptr<DocProps> docProps_;
  std::unique_ptr<PartCopier> copier_;
  std::string workbookName_;
  std::unordered_map<std::string, int> folded_;  // folded sheet names in use
  std::vector<Part*> formulaParts_;              // worksheets and charts
  std::vector<Part*> chartParts_;
  size_t indexedParts_ = 0;  // formulaParts_ before this are in partsByRef_
  std::unordered_multimap<std::string, Part*> partsByRef_;
  std::vector<Part*> pivotCaches_;
  bool tablesKnown_ = false;
  unsigned maxTableId_ = 0;
  std::unordered_set<std::string> tableNames_;
  std::unordered_map<std::string, int> copyHints_;            // see CopySheetName
  long nextVmlBlock_ = 0;                                     // 0: not looked up yet
  std::optional<std::unordered_set<std::string>> codeNames_;  // folded
  long nextWorkbookRelId_ = 0;
  bool structureChanged_ = false;
  bool cellsWritten_ = false;
  bool prepared_ = false;  // no change since the last PrepareSave
  PartGraph rangeGraph_;   // for SaveRange, while the package does not change
  std::unique_ptr<Calculator> calculator_;
  // What holds while the package stays as it is (Changing forgets it): the calculation's
  // view of the sheets, sheets by folded name, and the parts every sheet's print shares.
  std::optional<CalcWorkbook> calcView_;
  mutable std::unordered_map<std::string, int> sheetsByFolded_;
  struct SharedPrintParts {
    pugi::xml_node styles, sharedStrings, theme;
  };
  std::optional<SharedPrintParts> printParts_;
  int level_ = 6;
};

}  // namespace rimbalo::xlsx
