/*
 * Gives the calculator its view of the workbook and passes calculations and single evaluations on
 * to it. The Workbook methods forward to Package, whose CalcView gathers pointers into the part
 * store, the sheets and their calculation states and keeps them in calcView_ between calls.
 * Calculate flushes the workbook first, because the calculator reads names from the stored part.
 */
#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/Package.h"
#include "xlsx/Relationships.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

const CalcWorkbook& Package::CalcView() {
  // Conditional formats evaluate cell by cell: the view of thousands of sheets is made once.
  if (calcView_ && calcView_->sheets.size() == sheets_.size()) return *calcView_;
  calcView_.reset();
  CalcWorkbook book;
  book.workbook = &store_.Get(workbookName_);
  for (const Relationship& rel : ReadRelationships(store_, workbookName_)) {
    if (TypeKind(rel.type) == "sharedStrings" && !rel.external)
      book.sharedStrings = store_.Find(ResolveTarget(workbookName_, rel.target));
  }
  // Entries and sheets_ run in step: entry i gives the name and part, sheets_[i] the cells and the
  // calculation state.
  std::vector<SheetEntry>& entries = workbook_->Sheets();
  book.sheets.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    CalcSheet sheet;
    sheet.name = &entries[i].name;
    sheet.part = &store_.Get(entries[i].part);
    sheet.cells = sheets_[i].cells.get();
    sheet.state = &sheets_[i].calc;
    book.sheets.push_back(sheet);
  }
  calcView_ = std::move(book);
  return *calcView_;
}

CalculationReport Package::Calculate() {
  // Names scoped to sheets must name them by their place now.
  workbook_->Flush();
  Relieve();
  bool changed = false;
  CalculationReport report = calculator_->Calculate(
      CalcView(), [this] { Relieve(); }, changed);
  if (changed) prepared_ = false;
  return report;
}

CellValue Package::Evaluate(int sheet, const std::string& formula, const std::string& anchor,
                            const std::string& cell) {
  // The sheet index is checked here because the calculator uses it on the view's sheets without a
  // check of its own.
  CheckIndex(sheet);
  CellRef at, in;
  if (!ParseCellRef(anchor, at)) throw Error(FormatString(msg::kBadCellAddress, {anchor}));
  if (!ParseCellRef(cell, in)) throw Error(FormatString(msg::kBadCellAddress, {cell}));
  return calculator_->Evaluate(CalcView(), sheet, formula, at, in);
}

CalculationReport Workbook::Calculate() {
  return package_->Calculate();
}

CellValue Workbook::Evaluate(int sheet, const std::string& formula, const std::string& anchor,
                             const std::string& cell) {
  return package_->Evaluate(sheet, formula, anchor, cell);
}

}  // namespace rimbalo::xlsx
