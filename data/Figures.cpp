#include "data/Figures.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace rimbalo {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The ASCII form of the full-width character EF `second` `third` in UTF-8, or 0 when it
// has none a figure may hold.
char FullWidthAscii(unsigned char second, unsigned char third) {
  if (second != 0xBC) return 0;
  if (third >= 0x90 && third <= 0x99) return static_cast<char>('0' + (third - 0x90));
  switch (third) {
    case 0x8B:
      return '+';
    case 0x8C:
      return ',';
    case 0x8D:
      return '-';
    case 0x8E:
      return '.';
    case 0xA5:
      return 'E';
    default:
      return 0;
  }
}

// `text` with the characters a figure may hold in their ASCII forms; false when some
// other non-ASCII character stands in it.
bool ToAscii(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    char ascii = 0;
    if (b == 0xEF) {
      ascii = FullWidthAscii(b1, b2);
    } else if (b == 0xE2 && b1 == 0x88 && b2 == 0x92) {
      ascii = '-';  // U+2212 MINUS SIGN
    } else if (b == 0xE3 && b1 == 0x80 && b2 == 0x80) {
      ascii = ' ';  // U+3000 IDEOGRAPHIC SPACE
    }
    if (ascii == 0) return false;
    out.push_back(ascii);
    i += 3;
  }
  return true;
}

// Checks `number` (no surrounding blanks) against: sign, digits with or without
// thousands separators, fraction, exponent. Writes it without separators to `plain`.
bool ParseNumber(std::string_view number, std::string& plain) {
  plain.clear();
  size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) plain.push_back(number[i++]);
  size_t digits = 0;
  size_t group = 0;  // digits since the last separator
  bool grouped = false;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (IsDigit(c)) {
      plain.push_back(c);
      ++digits;
      ++group;
    } else if (c == ',') {
      // The first group holds one to three digits, every later one exactly three.
      if (group == 0 || group > 3 || (grouped && group != 3)) return false;
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  if (grouped && group != 3) return false;
  if (i < number.size() && number[i] == '.') {
    plain.push_back('.');
    for (++i; i < number.size() && IsDigit(number[i]); ++i, ++digits) plain.push_back(number[i]);
  }
  if (digits == 0) return false;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) plain.push_back(number[i++]);
    const size_t first = i;
    for (; i < number.size() && IsDigit(number[i]); ++i) plain.push_back(number[i]);
    if (i == first) return false;
  }
  if (i != number.size()) return false;
  // The value must fit a double: no overflow to infinity, no underflow to nothing.
  const char* begin = plain.data() + (plain[0] == '+' || plain[0] == '-' ? 1 : 0);
  double value = 0;
  const auto [end, ec] = std::from_chars(begin, plain.data() + plain.size(), value);
  return ec == std::errc() && end == plain.data() + plain.size() && std::isfinite(value);
}

}  // namespace

FigureReading ReadFigure(std::string_view text, std::string& plain) {
  // Most figures are plain digits: settle them without a copy.
  bool digitsOnly = !text.empty() && text.size() <= 15;
  for (const char c : text) digitsOnly = digitsOnly && IsDigit(c);
  if (digitsOnly) return FigureReading::AsWritten;

  std::string ascii;
  if (!ToAscii(text, ascii)) return FigureReading::Unreadable;
  std::string_view core = ascii;
  while (!core.empty() && IsBlank(core.front())) core.remove_prefix(1);
  while (!core.empty() && IsBlank(core.back())) core.remove_suffix(1);
  if (core.empty()) return FigureReading::AsWritten;  // blank reads as 0, as an empty field
  if (!ParseNumber(core, plain)) return FigureReading::Unreadable;
  // Kept byte for byte unless something had to be read differently.
  const bool changed = ascii != text || core.find(',') != std::string_view::npos;
  return changed ? FigureReading::Normalised : FigureReading::AsWritten;
}

}  // namespace rimbalo
