#include "base/Utf8Text.h"

namespace rimbalo {

long DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (pos >= text.size()) return -1;
  unsigned char c = byte(pos);
  int extra = 0;
  long cp = 0;
  if (c < 0x80) {
    ++pos;
    return c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i <= extra; ++i) {
    if (pos + i >= text.size()) return -1;
    unsigned char d = byte(pos + i);
    if ((d & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (d & 0x3F);
  }
  static const long kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  pos += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

long Utf16Length(std::string_view text) {
  long units = 0;
  for (size_t pos = 0; pos < text.size();) {
    long cp = DecodeUtf8(text, pos);
    if (cp < 0) return -1;
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::string CutToUtf16Units(std::string_view text, long units) {
  size_t pos = 0;
  long used = 0;
  while (pos < text.size()) {
    size_t next = pos;
    long cp = DecodeUtf8(text, next);
    long width = cp >= 0x10000 ? 2 : 1;
    if (cp < 0 || used + width > units) break;
    used += width;
    pos = next;
  }
  return std::string(text.substr(0, pos));
}

std::string CutUtf8Bytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  // Back up over continuation bytes so the character at `end` is not split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace rimbalo
