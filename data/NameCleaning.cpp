#include "data/NameCleaning.h"

namespace rimbalo {
namespace {

bool IsForbiddenAscii(char c) {
  switch (c) {
    case ':':
    case '\\':
    case '?':
    case '/':
    case '*':
    case '[':
    case ']':
    case '"':
    case '|':
    case '<':
    case '>':
      return true;
    default:
      return false;
  }
}

// The third UTF-8 byte of the full-width forbidden characters, all of which are EF BC xx:
// U+FF1A ：, U+FF1F ？, U+FF0F ／, U+FF0A ＊, U+FF3B ［, U+FF3D ］.
bool IsForbiddenFullWidthTail(unsigned char c) {
  return c == 0x9A || c == 0x9F || c == 0x8F || c == 0x8A || c == 0xBB || c == 0xBD;
}

// Whether `word` (ASCII letters in any case) names a Windows device.
bool IsDeviceName(std::string_view word) {
  std::string upper(word);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$")
    return true;
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
    return false;
  const std::string_view digit = std::string_view(upper).substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

void EraseForbiddenChars(std::string& text) {
  // In UTF-8 an ASCII byte is always a whole character, so a byte scan cannot cut one.
  size_t out = 0;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (IsForbiddenAscii(c)) {
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(c) == 0xEF && i + 2 < n &&
        static_cast<unsigned char>(text[i + 1]) == 0xBC &&
        IsForbiddenFullWidthTail(static_cast<unsigned char>(text[i + 2]))) {
      i += 3;
      continue;
    }
    text[out++] = c;
    ++i;
  }
  text.resize(out);
}

std::string RemoveControlChars(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  // In UTF-8 a byte below 0x80 is always a whole character.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) continue;
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    result.push_back(text[i]);
  }
  return result;
}

std::string AvoidDeviceName(std::string_view stem) {
  // Windows looks at the name up to its first dot, blanks at its end ignored.
  const size_t dot = stem.find('.');
  const std::string_view base = stem.substr(0, dot);
  const size_t end = base.find_last_not_of(' ');
  const std::string_view word = base.substr(0, end == std::string_view::npos ? 0 : end + 1);
  if (!IsDeviceName(word)) return std::string(stem);
  std::string safe(word);
  safe += '_';
  safe += stem.substr(word.size());
  return safe;
}

std::string RemoveForbiddenChars(std::string_view text) {
  std::string result(text);
  EraseForbiddenChars(result);
  return result;
}

}  // namespace rimbalo
