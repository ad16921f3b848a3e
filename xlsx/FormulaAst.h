#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A formula parsed once into a tree of nodes, evaluated wherever its text stands: relative
// references move with the cell it is applied to.

namespace rimbalo::xlsx {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

enum class FormulaOp : uint8_t {
  Number,
  Text,
  Boolean,
  Error,    // an error literal: text holds "#N/A" and the like
  Ref,      // a cell or rectangle, maybe on another sheet
  Name,     // a defined name: text holds it folded, sheet the sheet that qualifies it
  Array,    // {1,2;3,4}: children row by row, rows × columns in `rows`, `columns`
  Missing,  // an argument left out: "IF(A1,,2)"
  Negate,   // unary minus; unary plus leaves its operand as it is
  Percent,  // postfix %
  Add,
  Subtract,
  Multiply,
  Divide,
  Power,
  Concat,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Range,     // ':' between two references that are not plain cells
  Function,  // `function` identifies it; children are its arguments
};

// One end of a reference. A whole column has no row (0), a whole row no column (0).
struct RefEnd {
  int row = 0;
  int column = 0;
  bool absoluteRow = false;
  bool absoluteColumn = false;
};

struct FormulaNode {
  FormulaOp op = FormulaOp::Number;
  int function = -1;          // Function: an index into the function table
  double number = 0;          // Number; Boolean as 0 or 1
  std::string text;           // Text, Error, Name
  std::string sheet;          // Ref, Name: the qualifying sheet folded, "" for the formula's own
  RefEnd first, last;         // Ref: both ends (equal for one cell)
  int rows = 0, columns = 0;  // Array
  std::vector<int> children;
};

struct FormulaAst {
  std::vector<FormulaNode> nodes;
  int root = -1;
  // What the formula holds that is not computed ("function FOO"), empty when it can be.
  std::string unsupported;
  bool unreadable = false;  // not a formula the parser understands
  bool usesNames = false;   // refers to a defined name
};

// Parses `formula` (without its leading '='); never throws. A formula that cannot be read
// or holds what is not computed says so in `unreadable` or `unsupported`.
std::unique_ptr<FormulaAst> ParseFormula(std::string_view formula);

// The index of function `upperName` in the function table (FormulaFunctions.cpp), or -1.
int FindFunction(std::string_view upperName);

}  // namespace rimbalo::xlsx
