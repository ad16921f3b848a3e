#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "xlsx/CellRef.h"
#include "xlsx/CellValue.h"
#include "xlsx/FormulaAst.h"
#include "xlsx/PartStore.h"

// Computes the formulas of a package's worksheets and stores their results as the cells'
// cached values, sheet by sheet, again only where something changed since.

namespace rimbalo::xlsx {

struct CalculationReport;
class WorksheetPart;

// What the last calculation left for one worksheet.
struct SheetCalcState {
  static constexpr uint64_t kNever = UINT64_MAX;
  uint64_t version = kNever;           // the part's version its results were stored at
  bool stored = false;                 // the document holds results computed here
  bool complete = false;               // every formula has its result
  std::vector<std::string> problems;   // what was not computed, once each
  std::vector<const Part*> dependsOn;  // other sheets' parts its formulas read
  bool usesNames = false;              // reads defined names
  bool unresolvedSheet = false;        // names a sheet the workbook does not have
  uint64_t namesSerial = 0;
  uint64_t sheetsSerial = 0;
};

// A sheet of the package as the calculator sees it.
struct CalcSheet {
  const std::string* name = nullptr;
  Part* part = nullptr;
  WorksheetPart* cells = nullptr;  // nullptr for a chart sheet
  SheetCalcState* state = nullptr;
};

struct CalcWorkbook {
  std::vector<CalcSheet> sheets;
  Part* workbook = nullptr;
  Part* sharedStrings = nullptr;
};

class Calculator {
 public:
  explicit Calculator(PartStore& store);
  ~Calculator();

  // Computes the worksheets whose results are missing or stale; `relieve` lets the store
  // unload documents between sheets. Returns whether any document changed in `changed`.
  CalculationReport Calculate(const CalcWorkbook& book, const std::function<void()>& relieve,
                              bool& changed);
  // Which sheets hold results that are still current.
  std::vector<bool> Current(const CalcWorkbook& book);
  // `formula` written for `anchor` evaluated at `cell` of `sheet` over the stored values.
  CellValue Evaluate(const CalcWorkbook& book, int sheet, const std::string& formula,
                     const CellRef& anchor, const CellRef& cell);

 private:
  class Run;
  struct Model;
  // Brings the workbook-wide lookups (sheet names, defined names, strings) in step.
  void Refresh(const CalcWorkbook& book);
  std::vector<bool> Dirty(const CalcWorkbook& book);
  const FormulaAst* Parse(const std::string& text);

  PartStore& store_;
  std::unordered_map<std::string, std::unique_ptr<FormulaAst>> asts_;
  uint64_t workbookVersion_ = SheetCalcState::kNever;
  size_t sheetCount_ = 0;
  std::unordered_map<std::string, int> sheetIndex_;  // folded name → index
  std::unordered_map<const Part*, int> partIndex_;
  struct Name {
    int scope = -1;  // sheet index, -1 for the workbook
    std::string text;
  };
  std::unordered_multimap<std::string, Name> names_;  // folded name → definitions
  std::string namesSignature_;
  uint64_t namesSerial_ = 1;
  uint64_t sheetsSerial_ = 1;
  std::string sheetsSignature_;
  bool date1904_ = false;
  const Part* stringsPart_ = nullptr;
  uint64_t stringsVersion_ = SheetCalcState::kNever;
  std::vector<std::string> strings_;
  // Values of sheets read but not computed, kept for the next reads while unchanged.
  std::unordered_map<const Part*, std::unique_ptr<Model>> readOnly_;
};

}  // namespace rimbalo::xlsx
