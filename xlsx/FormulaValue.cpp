/*
 * Converts values between numbers, texts and booleans, compares them, and translates between day
 * serials and calendar dates. Texts are read as numbers by ParseNumberText, which falls back to
 * dates, and ToNumber builds on it. Date work goes through a count of days from 1970-01-01:
 * DateSerial and SerialDate shift that count by the epoch of the 1900 or 1904 system. Failures
 * come back as false or as an error value.
 */
#include "xlsx/FormulaValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xlsx/CaseFolding.h"

namespace rimbalo::xlsx {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool ParseInt(std::string_view text, int& value) {
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// "2022/11/30", "2022-11-30", "2022/11" (the first of the month).
bool ParseDateText(std::string_view text, double& serial, bool date1904) {
  char separator = text.find('/') != std::string_view::npos ? '/' : '-';
  size_t a = text.find(separator);
  if (a == std::string_view::npos || a == 0) return false;
  size_t b = text.find(separator, a + 1);
  int year, month, day = 1;
  if (!ParseInt(text.substr(0, a), year)) return false;
  if (b == std::string_view::npos) {
    if (!ParseInt(text.substr(a + 1), month)) return false;
  } else if (!ParseInt(text.substr(a + 1, b - a - 1), month) ||
             !ParseInt(text.substr(b + 1), day)) {
    return false;
  }
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  // DateSerial rolls an impossible day into the next month, so converting back exposes it:
  // 2022/4/31 returns as day 1, not 31. In the 1904 system a year before 1904 gives a negative
  // serial, which SerialDate refuses.
  double value = DateSerial(year, month, day, date1904);
  int y, m, d;
  if (!SerialDate(value, date1904, y, m, d) || d != day) return false;  // 31 April
  serial = value;
  return true;
}

// Days from 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last, and grouped into eras of 400 years or 146,097 days. For 1970-01-01, y becomes
// 1969, era 4, yoe 369, doy 306 and doe 135,080; 584,388 + 135,080 - 719,468 = 0.
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of DaysFromCivil. mp counts months from March, so 10 and 11 are January and
// February, which belong to the next calendar year.
void CivilFromDays(long z, int& year, int& month, int& day) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Day 0 of each system: 1 January 1900 is serial 1, while 1 January 1904 is serial 0.
const long kEpoch1900 = DaysFromCivil(1899, 12, 31);
const long kEpoch1904 = DaysFromCivil(1904, 1, 1);

}  // namespace

bool ParseNumberText(std::string_view text, double& number, bool date1904) {
  text = Trim(text);
  if (text.empty()) return false;
  bool percent = text.back() == '%';
  if (percent) text = Trim(text.substr(0, text.size() - 1));
  std::string plain;
  plain.reserve(text.size());
  bool digits = false;
  for (char c : text) {
    if (c == ',') continue;  // thousands separators
    if (c >= '0' && c <= '9') digits = true;
    plain += c;
  }
  // Refuses words such as "inf" and "nan", which from_chars would accept, and ensures that plain
  // is not empty when its first character is read below.
  if (!digits) return false;
  const char* begin = plain.data();
  // from_chars takes no leading '+'.
  if (*begin == '+') ++begin;
  auto result = std::from_chars(begin, plain.data() + plain.size(), number);
  if (result.ec == std::errc() && result.ptr == plain.data() + plain.size()) {
    if (percent) number /= 100;
    return std::isfinite(number);
  }
  // The date reader gets the text with its commas still in place. number may already hold a
  // partial result, such as 2022 from "2022/11/30", so it means something only when the function
  // returns true.
  return !percent && ParseDateText(text, number, date1904);
}

std::string NumberToText(double number) {
  // Also turns negative zero into "0"; the format would write "-0".
  if (number == 0) return "0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", number);
  std::string text = buf;
  size_t e = text.find('E');
  std::string mantissa = text.substr(0, e), exponent = e == std::string::npos ? "" : text.substr(e);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  if (!exponent.empty()) {
    // "E+020" → "E+20".
    char sign = exponent[1];
    std::string digits = exponent.substr(2);
    while (digits.size() > 2 && digits.front() == '0') digits.erase(0, 1);
    exponent = std::string("E") + sign + digits;
  }
  return mantissa + exponent;
}

CellValue ToNumber(const CellValue& value, bool date1904) {
  switch (value.type) {
    case CellValue::Type::Number:
      return value;
    case CellValue::Type::Boolean:
      return CellValue::Number(value.number);
    case CellValue::Type::Empty:
      return CellValue::Number(0);
    case CellValue::Type::Error:
      return value;
    case CellValue::Type::Text: {
      double n;
      if (ParseNumberText(value.text, n, date1904)) return CellValue::Number(n);
      return CellValue::Error(errors::kValue);
    }
  }
  return CellValue::Error(errors::kValue);
}

CellValue ToText(const CellValue& value) {
  switch (value.type) {
    case CellValue::Type::Number:
      return CellValue::Text(NumberToText(value.number));
    case CellValue::Type::Boolean:
      return CellValue::Text(value.number != 0 ? "TRUE" : "FALSE");
    case CellValue::Type::Empty:
      return CellValue::Text("");
    default:
      return value;
  }
}

CellValue ToBoolean(const CellValue& value) {
  switch (value.type) {
    case CellValue::Type::Number:
    case CellValue::Type::Boolean:
      return CellValue::Boolean(value.number != 0);
    case CellValue::Type::Empty:
      return CellValue::Boolean(false);
    case CellValue::Type::Text: {
      std::string folded = FoldCase(value.text);
      if (folded == "true") return CellValue::Boolean(true);
      if (folded == "false") return CellValue::Boolean(false);
      return CellValue::Error(errors::kValue);
    }
    default:
      return value;
  }
}

// The tolerance grows with the larger number: 0.1+0.2 and 0.3 differ by about 5.6e-17, far within
// 0.3 * 4e-15. Near zero it vanishes, so 0 and 1e-300 differ.
bool NearlyEqual(double a, double b) {
  if (a == b) return true;
  double scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= scale * 1e-15 * 4;
}

double RoundToSignificant(double number) {
  if (number == 0 || !std::isfinite(number)) return number;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", number);
  return std::strtod(buf, nullptr);
}

int CompareValues(const CellValue& a, const CellValue& b) {
  using T = CellValue::Type;
  // The rank of a type in the order; an empty value takes the other side's type.
  auto rank = [](T type) { return type == T::Number ? 0 : type == T::Text ? 1 : 2; };
  T ta = a.type, tb = b.type;
  if (ta == T::Empty && tb == T::Empty) return 0;
  if (ta == T::Empty) ta = tb;
  if (tb == T::Empty) tb = ta;
  if (rank(ta) != rank(tb)) return rank(ta) < rank(tb) ? -1 : 1;
  if (ta == T::Text) {
    std::string x = a.IsEmpty() ? "" : FoldCase(a.text), y = b.IsEmpty() ? "" : FoldCase(b.text);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  double x = a.IsEmpty() ? 0 : a.number, y = b.IsEmpty() ? 0 : b.number;
  if (ta == T::Number && NearlyEqual(x, y)) return 0;
  return x < y ? -1 : x > y ? 1 : 0;
}

double DateSerial(int year, int month, int day, bool date1904) {
  // Months and days outside their range roll over, as DATE does.
  long y = year + (month - 1) / 12;
  int m = (month - 1) % 12;
  // C++ division truncates toward zero, so month 0 gives remainder -1 and must step back a year:
  // month 0 of 2022 becomes December 2021. Month 14 needs no step and gives February 2023.
  if (m < 0) {
    m += 12;
    --y;
  }
  long days = DaysFromCivil(y, static_cast<unsigned>(m + 1), 1) + (day - 1);
  if (date1904) return static_cast<double>(days - kEpoch1904);
  // 28 February 1900 is serial 59. 1 March counts 60 days and moves up to 61, which leaves 60 free
  // for the day that never was.
  long serial = days - kEpoch1900;
  // The 1900 system counts a 29 February 1900 that never was.
  if (serial >= 60) ++serial;
  return static_cast<double>(serial);
}

bool SerialDate(double serial, bool date1904, int& year, int& month, int& day) {
  if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return false;
  // The fraction of a serial is the time of day, which floor drops.
  long s = static_cast<long>(std::floor(serial));
  if (date1904) {
    CivilFromDays(s + kEpoch1904, year, month, day);
    return true;
  }
  if (s == 0) {
    year = 1900, month = 1, day = 0;
    return true;
  }
  if (s == 60) {
    year = 1900, month = 2, day = 29;
    return true;
  }
  // Undoes the step DateSerial makes: 61 becomes 60 days after the epoch, 1 March 1900.
  if (s > 60) --s;
  CivilFromDays(s + kEpoch1900, year, month, day);
  return true;
}

}  // namespace rimbalo::xlsx
