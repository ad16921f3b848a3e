#pragma once
#include <functional>
#include <span>
#include <string>

#include "xlsx/FormulaAst.h"
#include "xlsx/FormulaValue.h"

// Evaluates a parsed formula over the cells a CellSource hands out.

namespace rimbalo::xlsx {

// Thrown by a CellSource for a cell that has no result (a cycle, something not computed):
// whatever depends on it has none either.
struct NoResult {};

class CellSource {
 public:
  virtual ~CellSource() = default;
  // The value of a cell, its formula computed first; throws NoResult.
  virtual CellValue Cell(int sheet, int row, int column) = 0;
  // Calls `visit` for the cells of `range` that hold a value, in no particular order.
  virtual void ForEach(const RangeRef& range,
                       const std::function<void(int row, int column, const CellValue&)>& visit) = 0;
  // The last row and column holding a cell on `sheet` (0 when none).
  virtual void UsedExtent(int sheet, int& lastRow, int& lastColumn) = 0;
  // The sheet named `folded`, or -1.
  virtual int Sheet(const std::string& folded) = 0;
  // The defined name `folded` as `sheet` sees it (its own names first), or nullptr.
  virtual const FormulaAst* Name(int sheet, const std::string& folded) = 0;
  virtual bool Date1904() const = 0;
  // Notes something an evaluation met that it does not compute (a TEXT format, …).
  virtual void Unsupported(const std::string& what) = 0;
};

// Where a formula is evaluated: the cell, and how far it stands from the cell its text was
// written for (relative references move by that much).
struct EvalPlace {
  int sheet = 0;
  int row = 1, column = 1;
  int rowShift = 0, columnShift = 0;
  bool arrayFormula = false;  // entered as an array formula: ranges are never intersected
};

// The formula's value at `place`: a scalar, or for an array formula an array or a range.
Value EvaluateFormula(const FormulaAst& ast, CellSource& source, const EvalPlace& place);
// The value a cell shows of `value` at `place`: a range intersected with the cell's row or
// column, an array's element at `rowOffset`, `columnOffset` (#N/A outside), empty as 0.
CellValue CellResult(const Value& value, CellSource& source, const EvalPlace& place,
                     int rowOffset = 0, int columnOffset = 0);

class Evaluator;

// A function call being evaluated, for the functions (FormulaFunctions.cpp).
class FunctionCall {
 public:
  FunctionCall(Evaluator& evaluator, const FormulaNode& node) : ev_(evaluator), node_(node) {}
  int Count() const { return static_cast<int>(node_.children.size()); }
  bool Missing(int i) const;
  // Argument `i` as written: references stay ranges.
  Value Arg(int i);
  // Argument `i` evaluated with ranges flowing through operators as arrays.
  Value ArrayArg(int i);
  // A value where one is expected: ranges intersected, arrays by their first element.
  CellValue Scalar(const Value& value);
  CellValue ScalarArg(int i) { return Scalar(Arg(i)); }
  bool ArrayMode() const;
  CellSource& Source();
  const EvalPlace& Place() const;
  // `value` as an array: a range's cells, a scalar as 1×1.
  std::shared_ptr<const ArrayValue> ToArray(const Value& value);

 private:
  Evaluator& ev_;
  const FormulaNode& node_;
};

// The function table: name, argument counts and the implementation.
struct FunctionInfo {
  const char* name;
  int minArgs;
  int maxArgs;
  // Scalar functions take one value per argument and are applied element by element to
  // arrays; the others see their arguments as written.
  CellValue (*scalar)(std::span<const CellValue> args, FunctionCall& call);
  Value (*general)(FunctionCall& call);
};
const FunctionInfo& Function(int index);

}  // namespace rimbalo::xlsx
