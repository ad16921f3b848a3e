#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/CellValue.h"

// What a formula's parts compute to: one value, a rectangle of cells or an array, and the
// spreadsheet's rules for turning one type into another.

namespace rimbalo::xlsx {

struct RangeRef {
  int sheet = 0;
  int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
  int Rows() const { return lastRow - firstRow + 1; }
  int Columns() const { return lastColumn - firstColumn + 1; }
};

struct ArrayValue {
  int rows = 0, columns = 0;
  std::vector<CellValue> cells;  // row by row
  const CellValue& At(int row, int column) const { return cells[row * columns + column]; }
};

struct Value {
  enum class Kind { Scalar, Range, Array };
  Kind kind = Kind::Scalar;
  CellValue scalar;
  RangeRef range;
  std::shared_ptr<const ArrayValue> array;

  Value() = default;
  Value(CellValue v) : scalar(std::move(v)) {}  // NOLINT: a value is a scalar by default
  static Value Of(const RangeRef& r) {
    Value v;
    v.kind = Kind::Range;
    v.range = r;
    return v;
  }
  static Value Of(std::shared_ptr<const ArrayValue> a) {
    Value v;
    v.kind = Kind::Array;
    v.array = std::move(a);
    return v;
  }
  bool IsScalar() const { return kind == Kind::Scalar; }
};

namespace errors {
inline const char* const kNull = "#NULL!";
inline const char* const kDiv0 = "#DIV/0!";
inline const char* const kValue = "#VALUE!";
inline const char* const kRef = "#REF!";
inline const char* const kName = "#NAME?";
inline const char* const kNum = "#NUM!";
inline const char* const kNA = "#N/A";
}  // namespace errors

// The number a text stands for in arithmetic ("1,234", " 5 ", "50%", "1e3", "2022/11/30"),
// false when it stands for none.
bool ParseNumberText(std::string_view text, double& number, bool date1904);
// A number as the spreadsheet shows it unformatted: at most 15 significant digits.
std::string NumberToText(double number);
// `value` as a number (empty 0, booleans 0/1, texts parsed); an error value when it has none.
CellValue ToNumber(const CellValue& value, bool date1904);
// `value` as a text (empty "", numbers unformatted, TRUE/FALSE); errors stay errors.
CellValue ToText(const CellValue& value);
// `value` as a boolean (numbers other than 0, "TRUE"/"FALSE"); errors stay errors.
CellValue ToBoolean(const CellValue& value);
// Orders two values as comparisons do: numbers < texts < booleans, texts ignoring case, an
// empty value as 0, "" or FALSE to match the other side. Neither may be an error.
int CompareValues(const CellValue& a, const CellValue& b);
// Whether two numbers are equal to the 15 digits the spreadsheet keeps.
bool NearlyEqual(double a, double b);
// `number` rounded to 15 significant digits, which removes the binary noise of decimals.
double RoundToSignificant(double number);

// Day serial numbers (1900 system, with its day 60 for 29 February 1900, or 1904 system).
double DateSerial(int year, int month, int day, bool date1904);
// Splits a serial into year, month and day; false for a serial no date has.
bool SerialDate(double serial, bool date1904, int& year, int& month, int& day);

}  // namespace rimbalo::xlsx
