/*
 * Implements the functions that formulas can call, and the sorted table through which they are
 * found: FindFunction turns a name into an index, and Function returns the entry when the call is
 * evaluated. Scalar functions get finished values and are repeated over arrays by the evaluator;
 * general ones fetch their arguments through FunctionCall, so they decide what is evaluated and
 * whether a range stays a range. Errors are normal return values, which helpers such as Number and
 * TextArg hand out through an `error` parameter while returning false. TEXT also throws NoResult
 * itself, for a format it cannot render.
 */
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/Utf8Text.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/FormulaEvaluator.h"

// The functions formulas may call, with the spreadsheet's rules for each.

namespace rimbalo::xlsx {

namespace {

using Args = std::span<const CellValue>;
using T = CellValue::Type;

CellValue Err(const char* code) {
  return CellValue::Error(code);
}

// The first error among `args`, or an empty value.
const CellValue* FirstError(Args args) {
  for (const CellValue& a : args)
    if (a.IsError()) return &a;
  // No error is reported as a null pointer, so the result must be tested before it is
  // dereferenced.
  return nullptr;
}

// On failure `out` keeps its old value and `error` holds what the function should return.
bool Number(const CellValue& value, FunctionCall& call, double& out, CellValue& error) {
  CellValue n = ToNumber(value, call.Source().Date1904());
  if (n.IsError()) {
    error = n;
    return false;
  }
  out = n.number;
  return true;
}

// Unpacks numeric arguments: returns false with `error` set when one is not a number.
template <size_t N>
bool Numbers(Args args, FunctionCall& call, double (&out)[N], CellValue& error, size_t from = 0) {
  // Stops at the shorter of `args` and `out`, so elements for arguments that were not given keep
  // what the caller put there. That is why callers initialise their arrays. `from` skips leading
  // arguments that are not numbers, such as the text of MID.
  for (size_t i = from; i < N && i < args.size(); ++i) {
    if (!Number(args[i], call, out[i], error)) return false;
  }
  return true;
}

// The common exit for computed numbers: an overflow or an undefined result turns into kNum here,
// so infinities and NaN do not reach a cell.
CellValue Result(double value) {
  if (!std::isfinite(value)) return Err(errors::kNum);
  return CellValue::Number(value);
}

// --- Aggregates -----------------------------------------------------------------------------

// Walks the arguments of SUM, MAX, …: numbers in ranges and arrays, and direct arguments
// converted. Returns an error value met on the way, else empty.
struct Walk {
  bool countText = false;    // COUNTA: every value that is not empty counts
  bool directCoerce = true;  // texts and booleans given directly are numbers
  bool errorsCount = false;  // COUNT and COUNTA skip errors instead of failing
};

// Calls `visit` once for each value that counts. Values from ranges and arrays count when they are
// numbers, while a direct argument is also converted: SUM(TRUE,"3") is 4, but the same two values
// in cells add nothing. For COUNTA the number passed to `visit` is a dummy 0, as its callback
// merely counts.
template <typename F>
CellValue WalkValues(FunctionCall& call, const Walk& walk, F visit) {
  CellValue error;
  bool failed = false;
  auto inRange = [&](const CellValue& v) {
    // ForEach cannot be stopped from inside, so after the first error the remaining cells are
    // visited but ignored.
    if (failed) return;
    if (v.IsError()) {
      // With errorsCount an error does not end the walk. COUNTA counts it as a value that is
      // present, COUNT passes over it.
      if (walk.errorsCount) {
        if (walk.countText) visit(0.0);
        return;
      }
      error = v;
      failed = true;
      return;
    }
    if (v.IsNumber())
      visit(v.number);
    else if (walk.countText && !v.IsEmpty())
      visit(0.0);
  };
  for (int i = 0; i < call.Count(); ++i) {
    if (call.Missing(i)) {
      if (walk.countText) visit(0.0);
      continue;
    }
    // In array mode operators inside an argument must work on whole ranges, so that
    // SUM(A1:A3*B1:B3) adds three products. Otherwise a plain reference stays a range and is read
    // through ForEach, without building an array.
    Value v = call.ArrayMode() ? call.ArrayArg(i) : call.Arg(i);
    if (v.kind == Value::Kind::Range) {
      call.Source().ForEach(v.range, [&](int, int, const CellValue& c) { inRange(c); });
    } else if (v.kind == Value::Kind::Array) {
      for (const CellValue& c : v.array->cells) inRange(c);
    } else {
      const CellValue& c = v.scalar;
      if (c.IsError()) {
        inRange(c);
      } else if (walk.countText) {
        visit(0.0);
      } else if (c.IsNumber() || c.IsBoolean()) {
        visit(c.number);
      } else if (c.IsText() && walk.directCoerce) {
        double n;
        // A direct text must read as a number: SUM("3") is 3 and SUM("x") fails with kValue, while
        // COUNT, which sets errorsCount, just leaves "x" out.
        if (ParseNumberText(c.text, n, call.Source().Date1904())) {
          visit(n);
        } else if (!walk.errorsCount) {
          error = Err(errors::kValue);
          failed = true;
        }
      }
    }
    if (failed) return error;
  }
  return {};
}

Value Sum(FunctionCall& call) {
  double sum = 0;
  CellValue e = WalkValues(call, {}, [&](double n) { sum += n; });
  if (e.IsError()) return e;
  return Result(sum);
}

Value Average(FunctionCall& call) {
  double sum = 0;
  long count = 0;
  CellValue e = WalkValues(call, {}, [&](double n) { sum += n, ++count; });
  if (e.IsError()) return e;
  // With no numbers at all the division below would be 0 / 0 and come out as kNum, so this case
  // gets its own error.
  if (count == 0) return Err(errors::kDiv0);
  return Result(sum / count);
}

// `any` marks the first number, which is taken whatever its value; comparing with the initial 0
// instead would make MAX(-5,-2) 0. When there is no number the result stays 0.
template <bool kMax>
Value Extreme(FunctionCall& call) {
  double best = 0;
  bool any = false;
  CellValue e = WalkValues(call, {}, [&](double n) {
    if (!any || (kMax ? n > best : n < best)) best = n;
    any = true;
  });
  if (e.IsError()) return e;
  return CellValue::Number(best);
}

Value Count(FunctionCall& call) {
  long count = 0;
  Walk walk;
  walk.errorsCount = true;
  // The return value can be ignored: with errorsCount set, WalkValues has no path that returns an
  // error. The same holds in CountA.
  WalkValues(call, walk, [&](double) { ++count; });
  return CellValue::Number(static_cast<double>(count));
}

Value CountA(FunctionCall& call) {
  long count = 0;
  Walk walk;
  walk.countText = walk.errorsCount = true;
  WalkValues(call, walk, [&](double) { ++count; });
  return CellValue::Number(static_cast<double>(count));
}

// Multiplies the arrays position by position and adds the products: {1,2} and {3,4} give 1*3 + 2*4
// = 11. Each argument must have the shape of the first, otherwise kValue; a single cell is not
// repeated here as it is by the operators.
Value SumProduct(FunctionCall& call) {
  std::vector<std::shared_ptr<const ArrayValue>> arrays;
  for (int i = 0; i < call.Count(); ++i) {
    Value v = call.ArrayArg(i);
    if (v.IsScalar() && v.scalar.IsError()) return v;
    arrays.push_back(call.ToArray(v));
    if (arrays.back()->rows != arrays[0]->rows || arrays.back()->columns != arrays[0]->columns)
      return Err(errors::kValue);
  }
  double sum = 0;
  size_t cells = arrays.empty() ? 0 : arrays[0]->cells.size();
  for (size_t k = 0; k < cells; ++k) {
    double product = 1;
    for (const auto& a : arrays) {
      const CellValue& c = a->cells[k];
      if (c.IsError()) return c;
      // Texts, booleans and empty cells count as 0. A condition therefore has to pass through an
      // operator to take part, as in (A1:A3>1)*B1:B3, where the multiplication turns the booleans
      // into 0 and 1.
      product *= c.IsNumber() ? c.number : 0;
    }
    sum += product;
  }
  return Result(sum);
}

// AND and OR: booleans and numbers, texts in ranges left out; none at all is #VALUE!.
template <bool kAnd>
Value Logical(FunctionCall& call) {
  // The start value is the neutral one, TRUE for AND and FALSE for OR, so the first value taken
  // decides the result. `any` tells that start value from a real answer.
  bool any = false, result = kAnd;
  auto take = [&](bool b) {
    any = true;
    result = kAnd ? (result && b) : (result || b);
  };
  // Arguments are not cut short once the result is known, so an error in a later one still wins:
  // OR(TRUE,#N/A) gives the error.
  for (int i = 0; i < call.Count(); ++i) {
    if (call.Missing(i)) continue;
    Value v = call.ArrayMode() ? call.ArrayArg(i) : call.Arg(i);
    CellValue error;
    auto inRange = [&](const CellValue& c) {
      if (c.IsError() && error.IsEmpty()) error = c;
      if (c.IsNumber() || c.IsBoolean()) take(c.number != 0);
    };
    if (v.kind == Value::Kind::Range) {
      call.Source().ForEach(v.range, [&](int, int, const CellValue& c) { inRange(c); });
    } else if (v.kind == Value::Kind::Array) {
      for (const CellValue& c : v.array->cells) inRange(c);
    } else {
      // Direct arguments are converted by ToBoolean and fail when that fails, whereas inRange
      // passes over texts without an error.
      CellValue b = ToBoolean(v.scalar);
      if (b.IsError()) return b;
      if (!v.scalar.IsEmpty()) take(b.number != 0);
    }
    if (error.IsError()) return error;
  }
  if (!any) return Err(errors::kValue);
  return CellValue::Boolean(result);
}

// --- Conditions -----------------------------------------------------------------------------

// Whether `text` matches `pattern` with * ? and ~ escapes; both folded.
bool WildcardMatch(std::string_view text, std::string_view pattern) {
  // Works without recursion: on a mismatch it returns to the latest * and lets it take one more
  // byte. For "abcbd" and "a*bd" the * first takes nothing, "bd" fails at c, the * grows to "bc",
  // and "bd" then matches the rest. starP is npos until a * has been met, and then a mismatch is
  // final.
  size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    // The escape is tested first so that ~* compares with a real asterisk. A ~ at the very end has
    // nothing to escape and falls through to the comparison of plain characters.
    if (p < pattern.size() && pattern[p] == '~' && p + 1 < pattern.size()) {
      if (text[t] == pattern[p + 1]) {
        ++t, p += 2;
        continue;
      }
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
      continue;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      if (pattern[p] == '?') {
        // One character, however many bytes it takes.
        size_t pos = t;
        DecodeUtf8(text, pos);
        t = pos > t ? pos : t + 1;
      } else {
        ++t;
      }
      ++p;
      continue;
    }
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up at this point, so what remains of the pattern may consist of nothing but
  // stars.
  return p == pattern.size();
}

// A condition as COUNTIF and its relatives take it: a comparison and the value to compare with.
// From splits a text such as ">=5" into Ge and the number 5, and Matches then tests one cell at a
// time. Text values are kept folded, so cells are folded before they are compared.
struct Criteria {
  enum class Op { Eq, Ne, Lt, Le, Gt, Ge } op = Op::Eq;
  CellValue value;
  bool wildcard = false;

  static Criteria From(const CellValue& c, bool date1904) {
    Criteria k;
    if (!c.IsText()) {
      k.value = c.IsEmpty() ? CellValue::Number(0) : c;
      return k;
    }
    std::string_view s = c.text;
    // The longer operators have to come first: with "<" ahead of "<=", the text "<=5" would be
    // read as Lt with the value "=5". A text without an operator keeps Eq.
    static const std::pair<const char*, Op> kOps[] = {{"<=", Op::Le}, {">=", Op::Ge},
                                                      {"<>", Op::Ne}, {"<", Op::Lt},
                                                      {">", Op::Gt},  {"=", Op::Eq}};
    for (const auto& [text, op] : kOps) {
      if (s.substr(0, std::strlen(text)) == text) {
        k.op = op;
        s.remove_prefix(std::strlen(text));
        break;
      }
    }
    double n;
    std::string folded = FoldCase(s);
    if (s.empty()) {
      k.value = CellValue::Empty();
    } else if (ParseNumberText(s, n, date1904)) {
      k.value = CellValue::Number(n);
    } else if (folded == "true" || folded == "false") {
      k.value = CellValue::Boolean(folded == "true");
    } else {
      k.value = CellValue::Text(folded);
      // The ordering comparisons take * and ? literally, since a pattern has no place in an order.
      k.wildcard =
          (k.op == Op::Eq || k.op == Op::Ne) && folded.find_first_of("*?~") != std::string::npos;
    }
    return k;
  }

  bool Matches(const CellValue& cell) const {
    bool eq = op == Op::Eq, ne = op == Op::Ne;
    // An operator with nothing after it asks about blank cells. "=" accepts empty cells and empty
    // texts, "<>" accepts whatever is not an empty cell, an empty text included, and the ordering
    // operators match nothing.
    if (value.IsEmpty()) {
      bool blank = cell.IsEmpty() || (cell.IsText() && cell.text.empty());
      return eq ? blank : ne ? !cell.IsEmpty() : false;
    }
    // Values of different types are unequal and have no order: "<>5" matches texts and empty
    // cells, while ">5" leaves both out.
    if (cell.type != value.type) {
      if (value.IsError() || cell.IsEmpty() || cell.type != value.type) return ne;
    }
    int c;
    if (value.IsText()) {
      std::string folded = FoldCase(cell.text);
      // Comparing with `eq` turns the answer round for Ne, so "<>a*" matches the texts that do not
      // begin with a.
      if (wildcard) return WildcardMatch(folded, value.text) == eq;
      c = folded < value.text ? -1 : folded > value.text ? 1 : 0;
    } else if (value.IsError()) {
      c = cell.text == value.text ? 0 : 1;
    } else {
      c = NearlyEqual(cell.number, value.number) ? 0 : cell.number < value.number ? -1 : 1;
    }
    switch (op) {
      case Op::Eq:
        return c == 0;
      case Op::Ne:
        return c != 0;
      case Op::Lt:
        return c < 0;
      case Op::Le:
        return c <= 0;
      case Op::Gt:
        return c > 0;
      case Op::Ge:
        return c >= 0;
    }
    return false;
  }
};

// Calls `visit` with the offset of every cell of `range` that meets `criteria`, the empty
// ones included where the criteria match an empty cell.
template <typename F>
void MatchingCells(FunctionCall& call, const RangeRef& range, const Criteria& criteria, F visit) {
  // ForEach skips empty cells, so criteria that accept one need this separate walk. For ten cells
  // A1:A10 on a sheet used down to row 4, four cells are read and the other six are reported as
  // (-1, -1). `visit` must therefore test for a negative offset before it uses one as a position.
  if (criteria.Matches(CellValue::Empty())) {
    RangeRef r = range;
    int lastRow, lastColumn;
    call.Source().UsedExtent(r.sheet, lastRow, lastColumn);
    long area = static_cast<long>(r.Rows()) * r.Columns();
    r.lastRow = std::min(r.lastRow, std::max(lastRow, r.firstRow));
    r.lastColumn = std::min(r.lastColumn, std::max(lastColumn, r.firstColumn));
    long seen = 0;
    for (int row = r.firstRow; row <= r.lastRow; ++row)
      for (int column = r.firstColumn; column <= r.lastColumn; ++column, ++seen)
        if (criteria.Matches(call.Source().Cell(r.sheet, row, column)))
          visit(row - range.firstRow, column - range.firstColumn);
    // The cells past the used ones are empty and match too; they hold nothing to add.
    for (long rest = area - seen; rest > 0; --rest) visit(-1, -1);
    return;
  }
  call.Source().ForEach(range, [&](int row, int column, const CellValue& c) {
    if (criteria.Matches(c)) visit(row - range.firstRow, column - range.firstColumn);
  });
}

// COUNTIF, SUMIF and AVERAGEIF.
enum class IfKind { Count, Sum, Average };
// Matches the criteria against the first argument and, for SUMIF and AVERAGEIF, reads the values
// at the same offsets from the third. Without a third argument the tested cells are themselves
// added up.
template <IfKind kKind>
Value ConditionalAggregate(FunctionCall& call) {
  Value range = call.Arg(0);
  if (range.kind != Value::Kind::Range) return Err(errors::kValue);
  CellValue criterion = call.ScalarArg(1);
  if (criterion.IsError()) return criterion;
  Criteria criteria = Criteria::From(criterion, call.Source().Date1904());
  RangeRef target = range.range;
  if (kKind != IfKind::Count && call.Count() > 2 && !call.Missing(2)) {
    Value sumRange = call.Arg(2);
    if (sumRange.kind != Value::Kind::Range) return Err(errors::kValue);
    // The sum range takes the shape of the criteria range from its first cell.
    target.sheet = sumRange.range.sheet;
    target.firstRow = sumRange.range.firstRow;
    target.firstColumn = sumRange.range.firstColumn;
  }
  double sum = 0;
  long count = 0;
  CellValue error;
  MatchingCells(call, range.range, criteria, [&](int row, int column) {
    if (kKind == IfKind::Count || row < 0) {
      if (kKind != IfKind::Average || row < 0) ++count;
      return;
    }
    CellValue v =
        call.Source().Cell(target.sheet, target.firstRow + row, target.firstColumn + column);
    // An error counts when its cell was selected by the criteria; errors in the other cells of the
    // sum range do not disturb the result.
    if (v.IsError() && error.IsEmpty()) error = v;
    if (v.IsNumber()) sum += v.number, ++count;
  });
  if (kKind == IfKind::Count) return CellValue::Number(static_cast<double>(count));
  if (error.IsError()) return error;
  if (kKind == IfKind::Sum) return Result(sum);
  // Empty matches beyond the used cells add nothing to an average.
  if (count == 0) return Err(errors::kDiv0);
  return Result(sum / count);
}

// --- Information and logic ------------------------------------------------------------------

Value If(FunctionCall& call) {
  Value condition = call.Arg(0);
  if (condition.kind == Value::Kind::Range)
    condition =
        call.ArrayMode() ? Value::Of(call.ToArray(condition)) : Value(call.Scalar(condition));
  // Evaluates a branch when it is asked for, so with a single condition the branch not taken is
  // left unevaluated and its errors or NoResult have no effect. A branch that is absent gives the
  // condition itself, one left blank gives 0: IF(FALSE,1) is FALSE and IF(TRUE,,2) is 0. A
  // reference stays a range, which lets SUM(IF(A1,B1:B9,C1:C9)) work.
  auto branch = [&](bool which) -> Value {
    int i = which ? 1 : 2;
    if (i >= call.Count()) return CellValue::Boolean(which);
    if (call.Missing(i)) return CellValue::Number(0);
    return call.Arg(i);
  };
  if (condition.kind == Value::Kind::Array) {
    auto pick = [&](bool which) {
      Value v = branch(which);
      return call.ToArray(v.kind == Value::Kind::Range && !call.ArrayMode() ? Value(call.Scalar(v))
                                                                            : v);
    };
    // With an array as condition both branches are evaluated once up front, since different
    // elements may need either of them.
    auto yes = pick(true), no = pick(false);
    const ArrayValue& c = *condition.array;
    auto out = std::make_shared<ArrayValue>();
    out->rows = c.rows;
    out->columns = c.columns;
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        CellValue b = ToBoolean(c.At(row, column));
        // A failed condition affects its own element and leaves the rest of the array intact.
        if (b.IsError()) {
          out->cells.push_back(b);
          continue;
        }
        const ArrayValue& a = b.number != 0 ? *yes : *no;
        // Branches repeat along a dimension of 1, as operands do. The result keeps the shape of
        // the condition, so a branch that is too small yields kNA where it ends.
        int r = a.rows == 1 ? 0 : row, k = a.columns == 1 ? 0 : column;
        out->cells.push_back(r < a.rows && k < a.columns ? a.At(r, k) : Err(errors::kNA));
      }
    }
    return Value::Of(std::move(out));
  }
  CellValue b = ToBoolean(condition.scalar);
  if (b.IsError()) return b;
  return branch(b.number != 0);
}

// Replaces error values by the second argument, in an array element by element. A NoResult from
// the source is an exception and not a value, so it passes through here unchanged.
Value IfError(FunctionCall& call) {
  Value v = call.Arg(0);
  if (v.kind == Value::Kind::Range) v = call.Scalar(v);
  if (v.kind == Value::Kind::Array) {
    CellValue fallback = call.ScalarArg(1);
    auto out = std::make_shared<ArrayValue>(*v.array);
    for (CellValue& c : out->cells)
      if (c.IsError()) c = fallback;
    return Value::Of(std::move(out));
  }
  if (!v.scalar.IsError()) return v;
  // The fallback is looked at after the test, so for a single value without an error it is not
  // evaluated at all.
  if (call.Missing(1)) return CellValue::Number(0);
  return call.Arg(1);
}

Value Choose(FunctionCall& call) {
  CellValue index = call.ScalarArg(0);
  CellValue n = ToNumber(index, call.Source().Date1904());
  if (n.IsError()) return n;
  int i = static_cast<int>(std::trunc(n.number));
  // Argument 0 is the index itself, so the choices run from 1 to Count() - 1 and `i` can be used
  // as the argument number directly. CHOOSE(2.9,"a","b") truncates to 2 and gives "b"; the choices
  // not taken are not evaluated.
  if (i < 1 || i >= call.Count()) return Err(errors::kValue);
  if (call.Missing(i)) return CellValue::Number(0);
  return call.Arg(i);
}

CellValue Not(Args a, FunctionCall&) {
  CellValue b = ToBoolean(a[0]);
  if (b.IsError()) return b;
  return CellValue::Boolean(b.number == 0);
}
CellValue NotAvailable(Args, FunctionCall&) {
  return Err(errors::kNA);
}
CellValue True(Args, FunctionCall&) {
  return CellValue::Boolean(true);
}
CellValue False(Args, FunctionCall&) {
  return CellValue::Boolean(false);
}
// Errors reach scalar functions like any other value, and each function decides what to do with
// them. Here they are the answer, where most functions would return them.
CellValue IsError(Args a, FunctionCall&) {
  return CellValue::Boolean(a[0].IsError());
}
CellValue IsNa(Args a, FunctionCall&) {
  return CellValue::Boolean(a[0].IsError() && a[0].text == errors::kNA);
}
// A cell holding an empty text is not blank by this test, although the criteria "=" of COUNTIF
// would match it.
CellValue IsBlank(Args a, FunctionCall&) {
  return CellValue::Boolean(a[0].IsEmpty());
}
CellValue IsNumber(Args a, FunctionCall&) {
  return CellValue::Boolean(a[0].IsNumber());
}
CellValue IsText(Args a, FunctionCall&) {
  return CellValue::Boolean(a[0].IsText());
}

// --- References and lookups -----------------------------------------------------------------

template <bool kColumn>
Value Position(FunctionCall& call) {
  // Without an argument the answer is the position of the formula's own cell, which the place
  // supplies without any reference being evaluated.
  if (call.Count() == 0 || call.Missing(0))
    return CellValue::Number(kColumn ? call.Place().column : call.Place().row);
  Value v = call.Arg(0);
  if (v.kind != Value::Kind::Range)
    return v.IsScalar() && v.scalar.IsError() ? v : Err(errors::kValue);
  const RangeRef& r = v.range;
  int first = kColumn ? r.firstColumn : r.firstRow;
  int count = kColumn ? r.Columns() : r.Rows();
  // ROW(A3:A5) is 3 in an ordinary formula. In array mode it becomes the column 3, 4, 5, with the
  // array laid out in the direction of the range so that it lines up with other arrays.
  if (!call.ArrayMode() || count == 1) return CellValue::Number(first);
  auto out = std::make_shared<ArrayValue>();
  out->rows = kColumn ? 1 : count;
  out->columns = kColumn ? count : 1;
  for (int i = 0; i < count; ++i) out->cells.push_back(CellValue::Number(first + i));
  return Value::Of(std::move(out));
}

// Works from the bounds of a range without reading its cells. Whole columns therefore keep their
// full height: ROWS(A:A) is 1048576 however few cells are used.
template <bool kColumns>
Value Dimension(FunctionCall& call) {
  Value v = call.Arg(0);
  if (v.kind == Value::Kind::Range)
    return CellValue::Number(kColumns ? v.range.Columns() : v.range.Rows());
  if (v.kind == Value::Kind::Array)
    return CellValue::Number(kColumns ? v.array->columns : v.array->rows);
  if (v.scalar.IsError()) return v;
  return CellValue::Number(1);
}

// Reads a row or column number for INDEX. Left out it is 0, which stands for all rows or all
// columns; negative numbers are refused after truncation, so -0.5 still counts as 0.
bool IndexArg(FunctionCall& call, int i, int& out, CellValue& error) {
  if (call.Missing(i)) {
    out = 0;
    return true;
  }
  double n;
  if (!Number(call.ScalarArg(i), call, n, error)) return false;
  out = static_cast<int>(std::trunc(n));
  if (out < 0) {
    error = Err(errors::kValue);
    return false;
  }
  return true;
}

// Keeps a range a range, so the result can serve as one end of the ':' operator or be passed on
// without its cells being read. Arrays are copied into a smaller one when a whole row or column is
// asked for.
Value Index(FunctionCall& call) {
  Value source = call.Arg(0);
  if (source.IsScalar()) {
    if (source.scalar.IsError()) return source;
    source = Value::Of(call.ToArray(source));
  }
  CellValue error;
  int row = 0, column = 0;
  if (!IndexArg(call, 1, row, error)) return error;
  if (call.Count() > 2 && !IndexArg(call, 2, column, error)) return error;
  int rows = source.kind == Value::Kind::Range ? source.range.Rows() : source.array->rows;
  int columns = source.kind == Value::Kind::Range ? source.range.Columns() : source.array->columns;
  // One index into a single row picks a column.
  if (call.Count() == 2 && rows == 1 && columns > 1) std::swap(row, column);
  if (row > rows || column > columns) return Err(errors::kRef);
  if (source.kind == Value::Kind::Range) {
    RangeRef r = source.range;
    // Both new bounds are counted from source.range, which stays unchanged. A 0 leaves that
    // dimension at its full extent, so INDEX(A1:C3,2,0) is A2:C2.
    if (row > 0) r.firstRow = r.lastRow = source.range.firstRow + row - 1;
    if (column > 0) r.firstColumn = r.lastColumn = source.range.firstColumn + column - 1;
    return Value::Of(r);
  }
  const ArrayValue& a = *source.array;
  if (row > 0 && column > 0) return a.At(row - 1, column - 1);
  if (row == 0 && column == 0) return source;
  auto out = std::make_shared<ArrayValue>();
  out->rows = row > 0 ? 1 : a.rows;
  out->columns = column > 0 ? 1 : a.columns;
  for (int r = 0; r < a.rows; ++r)
    for (int c = 0; c < a.columns; ++c)
      if ((row == 0 || r == row - 1) && (column == 0 || c == column - 1))
        out->cells.push_back(a.At(r, c));
  return Value::Of(std::move(out));
}

// The position (from 0) of `key` among `values`: exact (0, wildcards in texts), or in
// ascending (1) or descending (-1) order the last one not past it. -1 when none.
long Find(const std::vector<const CellValue*>& values, const CellValue& key, int type) {
  // Scans from the front in each mode. An exact search returns the first equal value; an ordered
  // one remembers the last value that still fits and stops at the first that does not. Among 10,
  // 20, 30 the key 25 with type 1 passes 10 and 20, stops at 30 and returns 1. Data that is not
  // sorted can therefore end the search early.
  bool keyText = key.IsText();
  std::string folded = keyText ? FoldCase(key.text) : "";
  bool wildcard = keyText && type == 0 && folded.find_first_of("*?~") != std::string::npos;
  long found = -1;
  for (size_t i = 0; i < values.size(); ++i) {
    const CellValue& v = *values[i];
    if (type == 0) {
      if (wildcard) {
        if (v.IsText() && WildcardMatch(FoldCase(v.text), folded)) return static_cast<long>(i);
      } else if (!v.IsEmpty() && !v.IsError() && v.type == key.type && CompareValues(v, key) == 0) {
        return static_cast<long>(i);
      }
      continue;
    }
    // In an ordered search, empty cells, errors and values of another type are passed over without
    // ending it, so a text heading above a column of numbers does no harm. Positions still count
    // them.
    if (v.IsEmpty() || v.IsError() || (v.type != key.type)) continue;
    int c = CompareValues(v, key);
    if (type > 0 ? c <= 0 : c >= 0) {
      found = static_cast<long>(i);
    } else {
      break;
    }
  }
  return found;
}

Value Match(FunctionCall& call) {
  CellValue key = call.ScalarArg(0);
  if (key.IsError()) return key;
  int type = 1;
  if (call.Count() > 2 && !call.Missing(2)) {
    double n;
    CellValue error;
    if (!Number(call.ScalarArg(2), call, n, error)) return error;
    type = n > 0 ? 1 : n < 0 ? -1 : 0;
  }
  auto array = call.ToArray(call.Arg(1));
  // A position is a single number, so the searched area must be one row or one column.
  if (array->rows != 1 && array->columns != 1) return Err(errors::kNA);
  std::vector<const CellValue*> values;
  for (const CellValue& c : array->cells) values.push_back(&c);
  long at = Find(values, key, type);
  if (at < 0) return Err(errors::kNA);
  // Find counts from 0, the spreadsheet from 1.
  return CellValue::Number(static_cast<double>(at + 1));
}

// Serves VLOOKUP and HLOOKUP by exchanging the roles of the dimensions: `lines` counts the keys
// along the first column or row, `width` the columns or rows to choose from. Index errors are
// reported before the search, so they take precedence over a key that is not found.
template <bool kVertical>
Value Lookup(FunctionCall& call) {
  CellValue key = call.ScalarArg(0);
  if (key.IsError()) return key;
  double n;
  CellValue error;
  if (!Number(call.ScalarArg(2), call, n, error)) return error;
  int index = static_cast<int>(std::trunc(n));
  bool approximate = true;
  if (call.Count() > 3 && !call.Missing(3)) {
    CellValue b = ToBoolean(call.ScalarArg(3));
    if (b.IsError()) return b;
    approximate = b.number != 0;
  }
  auto table = call.ToArray(call.Arg(1));
  int lines = kVertical ? table->rows : table->columns;
  int width = kVertical ? table->columns : table->rows;
  if (index < 1) return Err(errors::kValue);
  if (index > width) return Err(errors::kRef);
  std::vector<const CellValue*> keys;
  // The keys are pointers into `table`, which must stay alive until the result has been copied
  // out.
  for (int i = 0; i < lines; ++i) keys.push_back(kVertical ? &table->At(i, 0) : &table->At(0, i));
  long at = Find(keys, key, approximate ? 1 : 0);
  if (at < 0) return Err(errors::kNA);
  const CellValue& v = kVertical ? table->At(static_cast<int>(at), index - 1)
                                 : table->At(index - 1, static_cast<int>(at));
  return v.IsEmpty() ? CellValue::Number(0) : v;
}

// --- Mathematics ----------------------------------------------------------------------------

enum class Rounding { Nearest, Up, Down };
// Shifts the wanted digit to the units place, rounds the magnitude and shifts back. ROUND(1234,-2)
// divides by 100, turns 12.34 into 12 and gives 1200.
template <Rounding kMode>
CellValue Round(Args a, FunctionCall& call) {
  double v[2] = {0, 0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  int digits = static_cast<int>(std::trunc(v[1]));
  // A double carries about 15 to 17 significant digits, so beyond these limits no scaling is
  // tried: the number is returned as it is, or as 0 for digits below -15.
  if (digits > 15 || digits < -15)
    return digits > 15 ? CellValue::Number(v[0]) : CellValue::Number(0);
  double scale = std::pow(10.0, std::abs(digits));
  double x = digits >= 0 ? v[0] * scale : v[0] / scale;
  // Has to come before floor and ceil because scaling can land just beside the decimal value:
  // 1.005 * 100 is 100.49999999999999 as a double, and floor(x + 0.5) would lose the half.
  x = RoundToSignificant(x);
  double magnitude = std::fabs(x);
  magnitude = kMode == Rounding::Nearest ? std::floor(magnitude + 0.5)
              : kMode == Rounding::Up    ? std::ceil(magnitude)
                                         : std::floor(magnitude);
  // Rounding the magnitude and then restoring the sign sends halves away from zero: ROUND(-2.5,0)
  // is -3. Up likewise means away from zero and Down towards it.
  x = std::copysign(magnitude, x);
  return Result(digits >= 0 ? x / scale : x * scale);
}

CellValue Int(Args a, FunctionCall& call) {
  double v[1] = {0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  // Goes down and not towards zero: INT(-2.5) is -3, where ROUNDDOWN(-2.5,0) gives -2.
  return Result(std::floor(v[0]));
}
CellValue Abs(Args a, FunctionCall& call) {
  double v[1] = {0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  return Result(std::fabs(v[0]));
}
CellValue Sign(Args a, FunctionCall& call) {
  double v[1] = {0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  return CellValue::Number(v[0] > 0 ? 1 : v[0] < 0 ? -1 : 0);
}
CellValue Sqrt(Args a, FunctionCall& call) {
  double v[1] = {0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  if (v[0] < 0) return Err(errors::kNum);
  return Result(std::sqrt(v[0]));
}
CellValue Mod(Args a, FunctionCall& call) {
  double v[2] = {0, 0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  if (v[1] == 0) return Err(errors::kDiv0);
  // The result takes the sign of the divisor, unlike std::fmod: MOD(-3,5) is -3 - 5 * (-1) = 2 and
  // MOD(3,-5) is 3 - (-5) * (-1) = -2.
  double r = v[0] - v[1] * std::floor(v[0] / v[1]);
  return Result(RoundToSignificant(r));
}
CellValue Power(Args a, FunctionCall& call) {
  double v[2] = {0, 0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  // The same rules as the ^ operator in Evaluator::Arithmetic, so a change to one needs the other
  // to follow.
  if (v[0] == 0 && v[1] == 0) return Err(errors::kNum);
  if (v[0] == 0 && v[1] < 0) return Err(errors::kDiv0);
  return Result(std::pow(v[0], v[1]));
}

// --- Texts ----------------------------------------------------------------------------------

// The byte offsets of a text's characters, and its end.
std::vector<size_t> CharacterOffsets(std::string_view text) {
  // The result has one entry more than the text has characters: "売A" gives 0, 3, 4. Character i
  // thus runs from entry i to entry i + 1, the last one included, and an empty text gives the
  // single entry 0.
  std::vector<size_t> offsets;
  for (size_t pos = 0; pos < text.size();) {
    offsets.push_back(pos);
    size_t before = pos;
    DecodeUtf8(text, pos);
    // Guarantees progress when decoding does not move `pos`, which would otherwise loop for ever.
    if (pos <= before) pos = before + 1;
  }
  offsets.push_back(text.size());
  return offsets;
}

bool TextArg(const CellValue& value, std::string& out, CellValue& error) {
  CellValue t = ToText(value);
  if (t.IsError()) {
    error = t;
    return false;
  }
  out = std::move(t.text);
  return true;
}

CellValue Len(Args a, FunctionCall&) {
  std::string text;
  CellValue error;
  if (!TextArg(a[0], text, error)) return error;
  return CellValue::Number(static_cast<double>(CharacterOffsets(text).size() - 1));
}

// LEFT, RIGHT and MID: `first` and `count` in characters.
CellValue Slice(const std::string& text, long first, long count) {
  std::vector<size_t> at = CharacterOffsets(text);
  long length = static_cast<long>(at.size()) - 1;
  // Clamping both ends makes requests past the text harmless: a start behind the end gives an
  // empty text, and a count that is too large stops at the end. For "売上高" with first 1 and count
  // 1, bytes 3 to 6 are cut out, which is the middle character.
  first = std::clamp(first, 0L, length);
  long last = std::clamp(first + count, first, length);
  return CellValue::Text(text.substr(at[first], at[last] - at[first]));
}

template <bool kLeft>
CellValue Side(Args a, FunctionCall& call) {
  std::string text;
  CellValue error;
  if (!TextArg(a[0], text, error)) return error;
  double n = 1;
  if (a.size() > 1 && !a[1].IsEmpty() && !Number(a[1], call, n, error)) return error;
  // LEFT("abc") takes one character, but LEFT("abc",) takes none: a count that is given but empty
  // is 0, not the default.
  if (a.size() > 1 && a[1].IsEmpty()) n = 0;
  if (n < 0) return Err(errors::kValue);
  long count = static_cast<long>(std::trunc(n));
  if (kLeft) return Slice(text, 0, count);
  long length = static_cast<long>(CharacterOffsets(text).size()) - 1;
  // The start is kept from going negative when more characters are asked for than there are;
  // RIGHT("abcd",2) starts at character 2.
  return Slice(text, std::max(0L, length - count), count);
}

CellValue Mid(Args a, FunctionCall& call) {
  std::string text;
  CellValue error;
  if (!TextArg(a[0], text, error)) return error;
  double v[3] = {0, 0, 0};
  // Starts at 1 because argument 0 is the text; v[0] stays 0 and is not used, so the indexes of v
  // match those of the arguments.
  if (!Numbers(a, call, v, error, 1)) return error;
  if (v[1] < 1 || v[2] < 0) return Err(errors::kValue);
  return Slice(text, static_cast<long>(v[1]) - 1, static_cast<long>(v[2]));
}

CellValue Concatenate(Args a, FunctionCall&) {
  std::string out;
  for (const CellValue& v : a) {
    CellValue t = ToText(v);
    if (t.IsError()) return t;
    out += t.text;
  }
  return CellValue::Text(std::move(out));
}

CellValue ValueOf(Args a, FunctionCall& call) {
  if (a[0].IsError()) return a[0];
  if (a[0].IsNumber()) return a[0];
  if (a[0].IsEmpty()) return CellValue::Number(0);
  // A boolean is refused here, although a direct boolean counts as a number in SUM.
  if (a[0].IsBoolean()) return Err(errors::kValue);
  double n;
  if (ParseNumberText(a[0].text, n, call.Source().Date1904())) return CellValue::Number(n);
  return Err(errors::kValue);
}

// TEXT's formats: numbers with 0 # , . % and literals, dates with y m d h s, sections for
// positive;negative;zero. Others are reported and leave the cell without a result.
class TextFormatter {
 public:
  // Holds a view of the format, so the caller's string must live as long as the formatter. Format
  // chooses a section, splits it into tokens and hands them to the date or the number renderer. A
  // false return means that the format is not supported, and `out` must then not be used.
  TextFormatter(std::string_view format, bool date1904) : format_(format), date1904_(date1904) {}

  bool Format(double value, std::string& out) {
    std::vector<std::string_view> sections = Sections();
    std::string_view section = sections[0];
    bool negativeSign = value < 0;
    // A section meant for negative numbers supplies its own sign, so the value is made positive
    // and no minus is added: with "0;(0)", -5 becomes "(5)". With a single section the minus is
    // added by FormatNumber.
    if (value < 0 && sections.size() >= 2) {
      section = sections[1];
      value = -value;
      negativeSign = false;
    } else if (value == 0 && sections.size() >= 3) {
      section = sections[2];
    }
    std::string folded = FoldCase(section);
    if (folded == "general" || folded == "g/標準") {
      out = NumberToText(value);
      return true;
    }
    std::vector<Token> tokens;
    if (!Tokenize(section, tokens)) return false;
    bool date = false, number = false;
    for (const Token& t : tokens) {
      date = date || t.kind == Token::Date;
      number = number || t.kind == Token::Digit;
    }
    // Digits next to date letters, as in the fractional seconds of "ss.00", are not rendered, so
    // such a mix is refused instead of giving half a result.
    if (date && number) return false;
    if (date) return FormatDate(tokens, value, out);
    return FormatNumber(tokens, value, negativeSign, out);
  }

 private:
  struct Token {
    enum Kind { Literal, Digit, Point, Comma, Percent, Date } kind;
    std::string text;  // Literal: the text; Digit: "0" or "#"; Date: the letters ("yyyy")
  };

  std::vector<std::string_view> Sections() const {
    std::vector<std::string_view> out;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < format_.size(); ++i) {
      if (format_[i] == '"') quoted = !quoted;
      if (format_[i] == '\\') ++i;
      if (!quoted && i < format_.size() && format_[i] == ';') {
        out.push_back(format_.substr(start, i - start));
        start = i + 1;
      }
    }
    out.push_back(format_.substr(start));
    return out;
  }

  // Breaks a section into tokens and returns false at the first thing the renderers cannot
  // express. Refusing matters more than guessing here, since a false return leads to a reported
  // gap where a wrong text would go unnoticed.
  static bool Tokenize(std::string_view s, std::vector<Token>& tokens) {
    for (size_t i = 0; i < s.size();) {
      char c = s[i];
      char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (c == '"') {
        size_t end = s.find('"', i + 1);
        if (end == std::string_view::npos) return false;
        tokens.push_back({Token::Literal, std::string(s.substr(i + 1, end - i - 1))});
        i = end + 1;
      } else if (c == '\\' && i + 1 < s.size()) {
        size_t pos = i + 1;
        DecodeUtf8(s, pos);
        tokens.push_back({Token::Literal, std::string(s.substr(i + 1, pos - i - 1))});
        i = pos;
      } else if (c == '[') {
        // Colours and locales change nothing in a text; elapsed times are not done.
        size_t end = s.find(']', i);
        if (end == std::string_view::npos) return false;
        std::string_view inside = s.substr(i + 1, end - i - 1);
        if (!inside.empty() && std::strchr("hHmMsS", inside[0])) return false;
        i = end + 1;
      } else if (c == '0' || c == '#') {
        tokens.push_back({Token::Digit, std::string(1, c)});
        ++i;
      } else if (c == '.') {
        tokens.push_back({Token::Point, "."});
        ++i;
      } else if (c == ',') {
        tokens.push_back({Token::Comma, ","});
        ++i;
      } else if (c == '%') {
        tokens.push_back({Token::Percent, "%"});
        ++i;
      } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
        size_t j = i;
        while (j < s.size() && std::tolower(static_cast<unsigned char>(s[j])) == lower) ++j;
        std::string letters(j - i, lower);
        // Month and day names are not done.
        if ((lower == 'm' || lower == 'd') && letters.size() > 2) return false;
        tokens.push_back({Token::Date, letters});
        i = j;
      } else if (c == '?' || c == '*' || c == '_' || c == '@' || lower == 'e' || c == '/' ||
                 lower == 'a' || lower == 'g') {
        if (c == '/') {
          tokens.push_back({Token::Literal, "/"});
          ++i;
          continue;
        }
        return false;
      } else {
        size_t pos = i;
        DecodeUtf8(s, pos);
        if (pos <= i) pos = i + 1;
        tokens.push_back({Token::Literal, std::string(s.substr(i, pos - i))});
        i = pos;
      }
    }
    return true;
  }

  bool FormatDate(std::vector<Token>& tokens, double value, std::string& out) const {
    int year, month, day;
    if (!SerialDate(value, date1904_, year, month, day)) return false;
    double fraction = value - std::floor(value);
    // The time of day is the fraction of the serial number, rounded to whole seconds: 0.75 * 86400
    // = 64800 gives 18:00:00. Rounding and not truncating absorbs small errors in the fraction.
    long seconds = std::lround(fraction * 86400);
    int hour = static_cast<int>(seconds / 3600) % 24, minute = static_cast<int>(seconds / 60 % 60),
        second = static_cast<int>(seconds % 60);
    auto pad = [](int v, size_t width) {
      std::string t = std::to_string(v);
      while (t.size() < width) t.insert(0, "0");
      return t;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind != Token::Date) {
        out += t.text;
        continue;
      }
      char k = t.text[0];
      size_t n = t.text.size();
      if (k == 'm') {
        // "m" after hours or before seconds is minutes.
        bool minutes = false;
        // Looks at the nearest date token on each side and passes over separators. In "h:mm" the
        // one before is h, in "mm:ss" the one after is s, so both mean minutes; in "yyyy/mm/dd"
        // neither applies and the month is written.
        for (size_t j = i; j-- > 0;) {
          if (tokens[j].kind != Token::Date) continue;
          minutes = tokens[j].text[0] == 'h';
          break;
        }
        for (size_t j = i + 1; j < tokens.size() && !minutes; ++j) {
          if (tokens[j].kind != Token::Date) continue;
          minutes = tokens[j].text[0] == 's';
          break;
        }
        out += pad(minutes ? minute : month, n);
      } else if (k == 'y') {
        out += n <= 2 ? pad(year % 100, 2) : pad(year, 4);
      } else if (k == 'd') {
        out += pad(day, n);
      } else if (k == 'h') {
        out += pad(hour, std::min<size_t>(n, 2));
      } else {
        out += pad(second, std::min<size_t>(n, 2));
      }
    }
    return true;
  }

  // Works in two passes: the first counts what the placeholders ask for, the second puts the
  // finished number where the first placeholder stands and copies the literals around it. With
  // "0.0%", 0.256 becomes 25.6 and then "25.6%".
  static bool FormatNumber(const std::vector<Token>& tokens, double value, bool negativeSign,
                           std::string& out) {
    int integerZeros = 0, decimals = 0, decimalZeros = 0, percents = 0, scaleCommas = 0;
    bool grouping = false, point = false, seenDigit = false;
    size_t firstDigit = tokens.size(), lastDigit = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind == Token::Digit) {
        if (firstDigit == tokens.size()) firstDigit = i;
        lastDigit = i;
        seenDigit = true;
        if (point) {
          ++decimals;
          // Remembers the last decimal place that is a 0, since zeros up to there must be shown:
          // "0.0#" has decimals 2 and decimalZeros 1, so 1.5 is "1.5" and 1 is "1.0".
          if (t.text == "0") decimalZeros = decimals;
        } else if (t.text == "0") {
          ++integerZeros;
        }
      } else if (t.kind == Token::Point) {
        point = true;
        if (firstDigit == tokens.size()) firstDigit = i;
        lastDigit = std::max(lastDigit, i);
      } else if (t.kind == Token::Comma) {
        // Commas right of the digits divide by a thousand each; between them they group.
        bool digitAfter = false;
        for (size_t j = i + 1; j < tokens.size(); ++j)
          if (tokens[j].kind == Token::Digit) digitAfter = true;
        // In "#,##0" a digit follows the comma, so it groups; in "0," none does, so 12345 is
        // divided by 1000 and shown as 12.
        if (seenDigit && digitAfter && !point)
          grouping = true;
        else if (seenDigit && !digitAfter)
          ++scaleCommas;
      } else if (t.kind == Token::Percent) {
        ++percents;
      }
    }
    double v = std::fabs(value) * std::pow(100.0, percents) / std::pow(1000.0, scaleCommas);
    double scale = std::pow(10.0, decimals);
    // Rounds halves up on the magnitude before printing, so that "%.*f" does not settle ties by
    // its own rule: 2.5 with "0" gives 3, where printf would commonly give 2.
    v = std::floor(RoundToSignificant(v * scale) + 0.5) / scale;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string digits = buf;
    std::string integer = digits.substr(0, digits.find('.'));
    std::string fraction = point && decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
    while (static_cast<int>(fraction.size()) > decimalZeros && !fraction.empty() &&
           fraction.back() == '0')
      fraction.pop_back();
    // "#.00" shows 0.5 as ".50": a lone 0 before the point disappears unless a 0 placeholder asks
    // for it. With "000" the padding below turns 7 into "007".
    if (integer == "0" && integerZeros == 0) integer.clear();
    while (static_cast<int>(integer.size()) < integerZeros) integer.insert(0, "0");
    if (grouping) {
      // Works from the right so that the positions still to come stay valid: 1234567 first becomes
      // 1234,567 and then 1,234,567. It follows the padding, so "0,000" shows 5 as 0,005.
      for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3) integer.insert(i, ",");
    }
    std::string number = integer;
    if (point) number += "." + fraction;
    // Tests the rounded value, so -0.004 with "0.00" appears as 0.00 and not as -0.00.
    bool negative = negativeSign && v != 0;
    std::string text;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      // The whole number is written at the first placeholder, and the placeholder tokens up to the
      // last one are then skipped, as they are already represented in it.
      if (i == firstDigit) text += number;
      if (i >= firstDigit && i <= lastDigit && t.kind != Token::Literal) continue;
      if (t.kind == Token::Literal || t.kind == Token::Percent) text += t.text;
    }
    if (firstDigit == tokens.size()) text += number.empty() ? "" : "";
    out = (negative ? "-" : "") + text;
    return true;
  }

  std::string_view format_;
  bool date1904_;
};

// Formats a number as text. An error in either argument is returned before any conversion, and a
// format that is not supported ends the evaluation by an exception, so no formula can mistake it
// for an ordinary error value.
CellValue Text(Args a, FunctionCall& call) {
  if (const CellValue* e = FirstError(a)) return *e;
  std::string format;
  CellValue error;
  if (!TextArg(a[1], format, error)) return error;
  CellValue n = a[0].IsText() ? ToNumber(a[0], call.Source().Date1904()) : ToNumber(a[0], false);
  if (n.IsError()) return a[0].IsText() ? a[0] : n;  // a text that is no number stays as it is
  if (format == "@") return ToText(a[0]);
  std::string out;
  if (!TextFormatter(format, call.Source().Date1904()).Format(n.number, out)) {
    // The format is noted before the throw because NoResult carries no information about its
    // cause.
    call.Source().Unsupported(FormatString(msg::kCalcTextFormat, {format}));
    throw NoResult{};
  }
  return CellValue::Text(std::move(out));
}

// --- Dates ----------------------------------------------------------------------------------

CellValue Date(Args a, FunctionCall& call) {
  double v[3] = {0, 0, 0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  double year = std::trunc(v[0]);
  // Years below 1900 are counted from 1900, so DATE(99,1,1) lies in 1999. The range test follows
  // and therefore sees the final year.
  if (year >= 0 && year < 1900) year += 1900;
  if (year < 1900 || year > 9999) return Err(errors::kNum);
  // Month and day are passed on without a range check, which leaves out-of-range values to
  // DateSerial; a negative serial is taken as failure.
  double serial = DateSerial(static_cast<int>(year), static_cast<int>(std::trunc(v[1])),
                             static_cast<int>(std::trunc(v[2])), call.Source().Date1904());
  if (serial < 0) return Err(errors::kNum);
  return CellValue::Number(serial);
}

enum class DatePart { Year, Month, Day };
template <DatePart kPart>
CellValue DateField(Args a, FunctionCall& call) {
  double v[1] = {0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  int year, month, day;
  // SerialDate fills the three parts together, and the template argument then selects one. They
  // must not be read when it returns false.
  if (!SerialDate(v[0], call.Source().Date1904(), year, month, day)) return Err(errors::kNum);
  return CellValue::Number(kPart == DatePart::Year ? year : kPart == DatePart::Month ? month : day);
}

CellValue EndOfMonth(Args a, FunctionCall& call) {
  double v[2] = {0, 0};
  CellValue error;
  if (!Numbers(a, call, v, error)) return error;
  bool date1904 = call.Source().Date1904();
  int year, month, day;
  if (!SerialDate(v[0], date1904, year, month, day)) return Err(errors::kNum);
  // Takes the first day of the month after the wanted one and steps back a day, which avoids a
  // table of month lengths. From 31 January 2024 with 1 month, the month is 1 + 1 + 1 = 3, and the
  // day before 1 March is 29 February. Near the end of a year the month exceeds 12, so DateSerial
  // has to carry it over.
  double serial = DateSerial(year, month + static_cast<int>(std::trunc(v[1])) + 1, 1, date1904) - 1;
  if (serial < 0) return Err(errors::kNum);
  return CellValue::Number(serial);
}

constexpr int kMany = 255;

// Must stay sorted by name in byte order, because FindFunction searches by halves and would miss
// entries that are out of place. Each entry has exactly one of the two implementations, scalar
// before general. minArgs is a promise to the function: scalar ones read their required arguments
// without checking how many came. Parsed trees store positions in this table, so an index is
// meaningful only together with the table it came from.
const FunctionInfo kFunctions[] = {
    {"ABS", 1, 1, Abs, nullptr},
    {"AND", 1, kMany, nullptr, Logical<true>},
    {"AVERAGE", 1, kMany, nullptr, Average},
    {"AVERAGEIF", 2, 3, nullptr, ConditionalAggregate<IfKind::Average>},
    {"CHOOSE", 2, kMany, nullptr, Choose},
    {"COLUMN", 0, 1, nullptr, Position<true>},
    {"COLUMNS", 1, 1, nullptr, Dimension<true>},
    {"CONCATENATE", 1, kMany, Concatenate, nullptr},
    {"COUNT", 1, kMany, nullptr, Count},
    {"COUNTA", 1, kMany, nullptr, CountA},
    {"COUNTIF", 2, 2, nullptr, ConditionalAggregate<IfKind::Count>},
    {"DATE", 3, 3, Date, nullptr},
    {"DAY", 1, 1, DateField<DatePart::Day>, nullptr},
    {"EOMONTH", 2, 2, EndOfMonth, nullptr},
    {"FALSE", 0, 0, False, nullptr},
    {"HLOOKUP", 3, 4, nullptr, Lookup<false>},
    {"IF", 1, 3, nullptr, If},
    {"IFERROR", 2, 2, nullptr, IfError},
    {"INDEX", 2, 3, nullptr, Index},
    {"INT", 1, 1, Int, nullptr},
    {"ISBLANK", 1, 1, IsBlank, nullptr},
    {"ISERROR", 1, 1, IsError, nullptr},
    {"ISNA", 1, 1, IsNa, nullptr},
    {"ISNUMBER", 1, 1, IsNumber, nullptr},
    {"ISTEXT", 1, 1, IsText, nullptr},
    {"LEFT", 1, 2, Side<true>, nullptr},
    {"LEN", 1, 1, Len, nullptr},
    {"MATCH", 2, 3, nullptr, Match},
    {"MAX", 1, kMany, nullptr, Extreme<true>},
    {"MID", 3, 3, Mid, nullptr},
    {"MIN", 1, kMany, nullptr, Extreme<false>},
    {"MOD", 2, 2, Mod, nullptr},
    {"MONTH", 1, 1, DateField<DatePart::Month>, nullptr},
    {"NA", 0, 0, NotAvailable, nullptr},
    {"NOT", 1, 1, Not, nullptr},
    {"OR", 1, kMany, nullptr, Logical<false>},
    {"POWER", 2, 2, Power, nullptr},
    {"RIGHT", 1, 2, Side<false>, nullptr},
    {"ROUND", 2, 2, Round<Rounding::Nearest>, nullptr},
    {"ROUNDDOWN", 2, 2, Round<Rounding::Down>, nullptr},
    {"ROUNDUP", 2, 2, Round<Rounding::Up>, nullptr},
    {"ROW", 0, 1, nullptr, Position<false>},
    {"ROWS", 1, 1, nullptr, Dimension<false>},
    {"SIGN", 1, 1, Sign, nullptr},
    {"SQRT", 1, 1, Sqrt, nullptr},
    {"SUM", 1, kMany, nullptr, Sum},
    {"SUMIF", 2, 3, nullptr, ConditionalAggregate<IfKind::Sum>},
    {"SUMPRODUCT", 1, kMany, nullptr, SumProduct},
    {"TEXT", 2, 2, Text, nullptr},
    {"TRUE", 0, 0, True, nullptr},
    {"VALUE", 1, 1, ValueOf, nullptr},
    {"VLOOKUP", 3, 4, nullptr, Lookup<true>},
    {"YEAR", 1, 1, DateField<DatePart::Year>, nullptr},
};

}  // namespace

int FindFunction(std::string_view upperName) {
  auto begin = std::begin(kFunctions), end = std::end(kFunctions);
  // lower_bound yields the first name that is not smaller, which may be a different one, so
  // equality is tested afterwards. The comparison is by exact bytes, so the caller must pass the
  // name in upper case.
  auto it = std::lower_bound(begin, end, upperName, [](const FunctionInfo& f, std::string_view n) {
    return std::string_view(f.name) < n;
  });
  if (it == end || it->name != upperName) return -1;
  return static_cast<int>(it - begin);
}

const FunctionInfo& Function(int index) {
  // Does no range check; Evaluator::Call turns a negative index into kName before it gets here.
  return kFunctions[index];
}

}  // namespace rimbalo::xlsx
