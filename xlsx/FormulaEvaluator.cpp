/*
 * Computes the value of a parsed formula by walking its tree recursively, asking a CellSource for
 * cells, sheets and defined names. A reference first becomes a range whose cells are still unread;
 * operators and scalar functions reduce it to one cell or to an array depending on arrayMode_,
 * while general functions receive it as it stands through FunctionCall, which calls back into the
 * same Evaluator for each argument. Spreadsheet errors travel as ordinary values, whereas a
 * NoResult thrown by the source passes straight through. EvaluateFormula delivers the raw value,
 * and CellResult then reduces it to what a single cell shows.
 */
#include "xlsx/FormulaEvaluator.h"

#include <cmath>

namespace rimbalo::xlsx {

// Keeps references to the tree and the source, so both must outlive it, but its own copy of the
// place. arrayMode_ starts as place.arrayFormula and is switched on temporarily by EvalArray,
// which is why it is a separate field.
class Evaluator {
 public:
  Evaluator(const FormulaAst& ast, CellSource& source, const EvalPlace& place, int nameDepth = 0)
      : ast_(ast),
        source_(source),
        place_(place),
        arrayMode_(place.arrayFormula),
        nameDepth_(nameDepth) {}

  // A Ref comes back as a range, so a caller that needs one value must pass the result through
  // Operand, Scalar or ToArray. The index is not checked here: EvaluateFormula and NameValue test
  // the root for -1 before they call.
  Value Eval(int index) {
    const FormulaNode& node = ast_.nodes[index];
    switch (node.op) {
      case FormulaOp::Number:
        return CellValue::Number(node.number);
      case FormulaOp::Text:
        return CellValue::Text(node.text);
      case FormulaOp::Boolean:
        return CellValue::Boolean(node.number != 0);
      case FormulaOp::Error:
        return CellValue::Error(node.text);
      case FormulaOp::Missing:
        return CellValue::Empty();
      case FormulaOp::Ref:
        return Reference(node);
      case FormulaOp::Name:
        return NameValue(node);
      case FormulaOp::Array: {
        auto array = std::make_shared<ArrayValue>();
        array->rows = node.rows;
        array->columns = node.columns;
        // Elements are stored row by row, so {1,2;3,4} becomes 1, 2, 3, 4 with two rows and two
        // columns. Taking `scalar` relies on each element evaluating to a scalar.
        for (int child : node.children) array->cells.push_back(Eval(child).scalar);
        return Value::Of(std::move(array));
      }
      case FormulaOp::Negate:
      case FormulaOp::Percent:
        return Unary(node);
      case FormulaOp::Range:
        return RangeOp(node);
      case FormulaOp::Function:
        return Call(node);
      // Everything left takes two operands. A new FormulaOp with another number of children needs
      // its own case above.
      default:
        return Binary(node);
    }
  }

  bool arrayMode() const { return arrayMode_; }
  CellSource& source() { return source_; }
  const EvalPlace& place() const { return place_; }

  // Evaluates node `index` with ranges flowing through operators as arrays.
  Value EvalArray(int index) {
    // The old mode is restored because other parts of the formula may need it: a SUMPRODUCT in an
    // ordinary formula must not make the operators around it work on arrays.
    bool saved = arrayMode_;
    arrayMode_ = true;
    Value v = Eval(index);
    arrayMode_ = saved;
    return v;
  }

  // Picks the cell of a range that lines up with the formula's own cell. For A1:A10 used in C4 the
  // second test holds and A4 is read; used in C12 no test holds and the result is kValue, as it is
  // for a block of several rows and columns.
  CellValue Intersect(const RangeRef& r) {
    if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn)
      return source_.Cell(r.sheet, r.firstRow, r.firstColumn);
    if (r.firstColumn == r.lastColumn && place_.row >= r.firstRow && place_.row <= r.lastRow)
      return source_.Cell(r.sheet, place_.row, r.firstColumn);
    if (r.firstRow == r.lastRow && place_.column >= r.firstColumn && place_.column <= r.lastColumn)
      return source_.Cell(r.sheet, r.firstRow, place_.column);
    return CellValue::Error(errors::kValue);
  }

  // In array mode a range gives its top left cell, since ranges are not intersected there. An
  // array without cells gives kValue instead of reading an element that does not exist.
  CellValue Scalar(const Value& v) {
    switch (v.kind) {
      case Value::Kind::Scalar:
        return v.scalar;
      case Value::Kind::Range:
        if (arrayMode_) return source_.Cell(v.range.sheet, v.range.firstRow, v.range.firstColumn);
        return Intersect(v.range);
      case Value::Kind::Array:
        return v.array->cells.empty() ? CellValue::Error(errors::kValue) : v.array->cells[0];
    }
    return {};
  }

  std::shared_ptr<const ArrayValue> ToArray(const Value& v) {
    if (v.kind == Value::Kind::Array) return v.array;
    auto array = std::make_shared<ArrayValue>();
    if (v.kind == Value::Kind::Scalar) {
      array->rows = array->columns = 1;
      array->cells.push_back(v.scalar);
      return array;
    }
    RangeRef r = v.range;
    // Whole rows and columns end where the sheet's cells end.
    int lastRow, lastColumn;
    // With cells in use up to C50, A:C shrinks from 3 * 1048576 cells to A1:C50. The outer max
    // keeps one row and one column when the used cells end before the range begins. Ranges up to
    // the limit keep their full size, empty cells included.
    if (r.Rows() * static_cast<long>(r.Columns()) > 100000) {
      source_.UsedExtent(r.sheet, lastRow, lastColumn);
      r.lastRow = std::max(r.firstRow, std::min(r.lastRow, lastRow));
      r.lastColumn = std::max(r.firstColumn, std::min(r.lastColumn, lastColumn));
    }
    array->rows = r.Rows();
    array->columns = r.Columns();
    array->cells.reserve(static_cast<size_t>(array->rows) * array->columns);
    for (int row = r.firstRow; row <= r.lastRow; ++row)
      for (int column = r.firstColumn; column <= r.lastColumn; ++column)
        array->cells.push_back(source_.Cell(r.sheet, row, column));
    return array;
  }

 private:
  int SheetOf(const std::string& folded) {
    if (folded.empty()) return place_.sheet;
    return source_.Sheet(folded);
  }

  Value Reference(const FormulaNode& node) {
    int sheet = SheetOf(node.sheet);
    if (sheet < 0) return CellValue::Error(errors::kRef);
    // A row or column of 0 expands to 1 at the first end and to the sheet's limit at the last.
    // Relative parts move and absolute ones stay: with a rowShift of 3, A2 becomes A5 but A$2
    // stays. It returns false when the moved end leaves the sheet, which turns the whole reference
    // into kRef.
    auto move = [&](const RefEnd& end, int& row, int& column, bool last) {
      row =
          end.row == 0 ? (last ? kMaxRows : 1) : end.row + (end.absoluteRow ? 0 : place_.rowShift);
      column = end.column == 0 ? (last ? kMaxColumns : 1)
                               : end.column + (end.absoluteColumn ? 0 : place_.columnShift);
      return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
    };
    RangeRef r;
    r.sheet = sheet;
    if (!move(node.first, r.firstRow, r.firstColumn, false) ||
        !move(node.last, r.lastRow, r.lastColumn, true))
      return CellValue::Error(errors::kRef);
    // Ends can cross once moved: A1:A$3 shifted down by 5 has rows 6 and 3. Swapping restores the
    // order that Intersect and ToArray depend on.
    if (r.firstRow > r.lastRow) std::swap(r.firstRow, r.lastRow);
    if (r.firstColumn > r.lastColumn) std::swap(r.firstColumn, r.lastColumn);
    return Value::Of(r);
  }

  Value NameValue(const FormulaNode& node) {
    int sheet = SheetOf(node.sheet);
    if (sheet < 0) return CellValue::Error(errors::kRef);
    const FormulaAst* name = source_.Name(sheet, node.text);
    // nameDepth_ grows by one for each name opened inside another, so names that refer to each
    // other in a circle end in kName instead of recursing without end.
    if (!name || name->root < 0 || nameDepth_ > 16) return CellValue::Error(errors::kName);
    // A name's references hold wherever it is used.
    EvalPlace place = place_;
    place.rowShift = place.columnShift = 0;
    // Passes on the current mode, not the one the formula was entered with, so that a name used
    // inside an ArrayArg yields arrays too.
    place.arrayFormula = arrayMode_;
    Evaluator inner(*name, source_, place, nameDepth_ + 1);
    return inner.Eval(name->root);
  }

  // An operand of an operator: a range becomes an array where arrays flow, its cell at the
  // formula's row or column elsewhere.
  Value Operand(int index) {
    Value v = Eval(index);
    if (v.kind != Value::Kind::Range) return v;
    if (arrayMode_) return Value::Of(ToArray(v));
    return Intersect(v.range);
  }

  // The result takes the larger size in each dimension; a dimension of 1 repeats, and a position
  // that one side lacks becomes kNA. A 3×1 column plus a 1×2 row gives 3×2, while 3×1 plus 2×1
  // gives 3×1 with kNA in the last row.
  template <typename F>
  Value Elementwise(const Value& a, const Value& b, F op) {
    if (a.IsScalar() && b.IsScalar()) return op(a.scalar, b.scalar);
    auto x = ToArray(a), y = ToArray(b);
    auto out = std::make_shared<ArrayValue>();
    out->rows = std::max(x->rows, y->rows);
    out->columns = std::max(x->columns, y->columns);
    out->cells.reserve(static_cast<size_t>(out->rows) * out->columns);
    auto pick = [](const ArrayValue& v, int row, int column, bool& ok) -> const CellValue& {
      int r = v.rows == 1 ? 0 : row, c = v.columns == 1 ? 0 : column;
      ok = r < v.rows && c < v.columns;
      return ok ? v.At(r, c) : v.cells[0];
    };
    for (int row = 0; row < out->rows; ++row) {
      for (int column = 0; column < out->columns; ++column) {
        bool okX, okY;
        const CellValue& p = pick(*x, row, column, okX);
        const CellValue& q = pick(*y, row, column, okY);
        out->cells.push_back(okX && okY ? op(p, q) : CellValue::Error(errors::kNA));
      }
    }
    return Value::Of(std::move(out));
  }

  Value Unary(const FormulaNode& node) {
    Value v = Operand(node.children[0]);
    bool date1904 = source_.Date1904();
    bool negate = node.op == FormulaOp::Negate;
    auto op = [&](const CellValue& x, const CellValue&) {
      CellValue n = ToNumber(x, date1904);
      if (n.IsError()) return n;
      return CellValue::Number(negate ? -n.number : n.number / 100);
    };
    // The empty second operand counts as 1×1, so it repeats over any array and `op` ignores it.
    return Elementwise(v, CellValue::Empty(), op);
  }

  static CellValue Arithmetic(FormulaOp op, double a, double b) {
    double r = 0;
    switch (op) {
      case FormulaOp::Add:
        r = a + b;
        // Sums that cancel to the last digits are 0, as the spreadsheet shows them.
        if (r != 0 && std::fabs(r) < std::max(std::fabs(a), std::fabs(b)) * 1e-15) r = 0;
        break;
      case FormulaOp::Subtract:
        r = a - b;
        // (0.1+0.2)-0.3 leaves about 5.6e-17, which is below 0.3 * 1e-15 and becomes 0. The bound
        // scales with the larger operand, so a genuine difference between tiny numbers, such as
        // 1e-20 - 3e-20, survives.
        if (r != 0 && std::fabs(r) < std::max(std::fabs(a), std::fabs(b)) * 1e-15) r = 0;
        break;
      case FormulaOp::Multiply:
        r = a * b;
        break;
      case FormulaOp::Divide:
        if (b == 0) return CellValue::Error(errors::kDiv0);
        r = a / b;
        break;
      case FormulaOp::Power:
        // std::pow(0, 0) would return 1, and 0 to a negative power is infinite, which the final
        // test would report as kNum. Both cases are therefore settled before the call.
        if (a == 0 && b == 0) return CellValue::Error(errors::kNum);
        if (a == 0 && b < 0) return CellValue::Error(errors::kDiv0);
        r = std::pow(a, b);
        break;
      default:
        break;
    }
    if (!std::isfinite(r)) return CellValue::Error(errors::kNum);
    return CellValue::Number(r);
  }

  Value Binary(const FormulaNode& node) {
    Value a = Operand(node.children[0]);
    Value b = Operand(node.children[1]);
    bool date1904 = source_.Date1904();
    FormulaOp op = node.op;
    auto apply = [&](const CellValue& x, const CellValue& y) -> CellValue {
      // Errors are tested before the operator is looked at, the left one first, so comparisons
      // pass them on as well: #N/A = #N/A gives #N/A, not TRUE.
      if (x.IsError()) return x;
      if (y.IsError()) return y;
      switch (op) {
        case FormulaOp::Concat: {
          return CellValue::Text(ToText(x).text + ToText(y).text);
        }
        case FormulaOp::Equal:
        case FormulaOp::NotEqual:
        case FormulaOp::Less:
        case FormulaOp::LessEqual:
        case FormulaOp::Greater:
        case FormulaOp::GreaterEqual: {
          int c = CompareValues(x, y);
          bool r = op == FormulaOp::Equal       ? c == 0
                   : op == FormulaOp::NotEqual  ? c != 0
                   : op == FormulaOp::Less      ? c < 0
                   : op == FormulaOp::LessEqual ? c <= 0
                   : op == FormulaOp::Greater   ? c > 0
                                                : c >= 0;
          return CellValue::Boolean(r);
        }
        default: {
          CellValue p = ToNumber(x, date1904);
          if (p.IsError()) return p;
          CellValue q = ToNumber(y, date1904);
          if (q.IsError()) return q;
          return Arithmetic(op, p.number, q.number);
        }
      }
    };
    return Elementwise(a, b, apply);
  }

  // Calls Eval and not Operand because both sides must still be ranges. The result is the smallest
  // rectangle covering them: INDEX(A1:A9,2):C5 joins A2 and C5 into A2:C5.
  Value RangeOp(const FormulaNode& node) {
    Value a = Eval(node.children[0]);
    Value b = Eval(node.children[1]);
    if (a.IsScalar() && a.scalar.IsError()) return a;
    if (b.IsScalar() && b.scalar.IsError()) return b;
    if (a.kind != Value::Kind::Range || b.kind != Value::Kind::Range ||
        a.range.sheet != b.range.sheet)
      return CellValue::Error(errors::kValue);
    RangeRef r = a.range;
    r.firstRow = std::min(r.firstRow, b.range.firstRow);
    r.firstColumn = std::min(r.firstColumn, b.range.firstColumn);
    r.lastRow = std::max(r.lastRow, b.range.lastRow);
    r.lastColumn = std::max(r.lastColumn, b.range.lastColumn);
    return Value::Of(r);
  }

  Value Call(const FormulaNode& node) {
    if (node.function < 0) return CellValue::Error(errors::kName);
    const FunctionInfo& info = Function(node.function);
    int count = static_cast<int>(node.children.size());
    // Functions read their required arguments without testing that they exist, so this check has
    // to come before either kind is called.
    if (count < info.minArgs || count > info.maxArgs) return CellValue::Error(errors::kValue);
    FunctionCall call(*this, node);
    // A general function evaluates its own arguments, so it can leave some unevaluated, as IF
    // does, or see a range as such, as ROWS does.
    if (info.general) return info.general(call);
    // A scalar function: applied to each element where an argument is an array.
    std::vector<Value> args;
    args.reserve(count);
    bool arrays = false;
    for (int i = 0; i < count; ++i) {
      args.push_back(Operand(node.children[i]));
      arrays = arrays || args.back().kind == Value::Kind::Array;
    }
    std::vector<CellValue> scalars(count);
    if (!arrays) {
      for (int i = 0; i < count; ++i) scalars[i] = std::move(args[i].scalar);
      return info.scalar(scalars, call);
    }
    auto out = std::make_shared<ArrayValue>();
    for (const Value& v : args) {
      if (v.kind != Value::Kind::Array) continue;
      out->rows = std::max(out->rows, v.array->rows);
      out->columns = std::max(out->columns, v.array->columns);
    }
    for (int row = 0; row < out->rows; ++row) {
      for (int column = 0; column < out->columns; ++column) {
        bool inside = true;
        for (int i = 0; i < count; ++i) {
          if (args[i].kind != Value::Kind::Array) {
            scalars[i] = args[i].scalar;
            continue;
          }
          const ArrayValue& a = *args[i].array;
          int r = a.rows == 1 ? 0 : row, c = a.columns == 1 ? 0 : column;
          // Once one argument lacks this position `inside` stays false. `scalars` may then hold
          // values from an earlier element, which does not matter because the function is not
          // called and kNA is stored.
          inside = inside && r < a.rows && c < a.columns;
          if (inside) scalars[i] = a.At(r, c);
        }
        out->cells.push_back(inside ? info.scalar(scalars, call) : CellValue::Error(errors::kNA));
      }
    }
    return Value::Of(std::move(out));
  }

  const FormulaAst& ast_;
  CellSource& source_;
  EvalPlace place_;
  bool arrayMode_;
  int nameDepth_;

  friend class FunctionCall;
};

// True for an argument past the end as well as for one left blank; a function that treats the two
// differently compares with Count() itself. Nothing is evaluated, so asking cannot throw NoResult.
bool FunctionCall::Missing(int i) const {
  return i >= Count() || ev_.ast_.nodes[node_.children[i]].op == FormulaOp::Missing;
}
Value FunctionCall::Arg(int i) {
  return ev_.Eval(node_.children[i]);
}
Value FunctionCall::ArrayArg(int i) {
  return ev_.EvalArray(node_.children[i]);
}
CellValue FunctionCall::Scalar(const Value& value) {
  return ev_.Scalar(value);
}
bool FunctionCall::ArrayMode() const {
  return ev_.arrayMode();
}
CellSource& FunctionCall::Source() {
  return ev_.source();
}
const EvalPlace& FunctionCall::Place() const {
  return ev_.place();
}
std::shared_ptr<const ArrayValue> FunctionCall::ToArray(const Value& value) {
  return ev_.ToArray(value);
}

Value EvaluateFormula(const FormulaAst& ast, CellSource& source, const EvalPlace& place) {
  if (ast.root < 0) return CellValue::Error(errors::kName);
  Evaluator evaluator(ast, source, place);
  return evaluator.Eval(ast.root);
}

CellValue CellResult(const Value& value, CellSource& source, const EvalPlace& place, int rowOffset,
                     int columnOffset) {
  CellValue result;
  switch (value.kind) {
    case Value::Kind::Scalar:
      result = value.scalar;
      break;
    case Value::Kind::Range: {
      const RangeRef& r = value.range;
      if (place.arrayFormula) {
        // A single row or column repeats across the array's other dimension.
        int row = r.Rows() == 1 ? 0 : rowOffset, column = r.Columns() == 1 ? 0 : columnOffset;
        if (row >= r.Rows() || column >= r.Columns()) return CellValue::Error(errors::kNA);
        result = source.Cell(r.sheet, r.firstRow + row, r.firstColumn + column);
      } else {
        // Intersect uses the source and the place but no tree, so an empty one is enough for the
        // constructor.
        FormulaAst none;
        Evaluator evaluator(none, source, place);
        result = evaluator.Intersect(r);
      }
      break;
    }
    case Value::Kind::Array: {
      const ArrayValue& a = *value.array;
      int row = a.rows == 1 ? 0 : rowOffset, column = a.columns == 1 ? 0 : columnOffset;
      if (row >= a.rows || column >= a.columns) return CellValue::Error(errors::kNA);
      result = a.At(row, column);
      break;
    }
  }
  // Comes after the switch so that it covers scalars, ranges and arrays alike: =A1 shows 0 when A1
  // is empty.
  if (result.IsEmpty()) return CellValue::Number(0);
  return result;
}

}  // namespace rimbalo::xlsx
