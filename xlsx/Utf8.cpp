/*
 * Converts between UTF-8 and code points, measures and cuts text in UTF-16 units, and folds case
 * for comparing names. DecodeUtf8 is the base: the length, prefix and folding functions step
 * through their text with it, and each handles its -1 differently. Utf16Length gives up,
 * Utf16Prefix stops there, and FoldCase copies the byte and goes on.
 */
#include "xlsx/Utf8.h"

namespace rimbalo::xlsx {

// On failure, which includes the end of the text, `pos` stays where it was, so a caller must stop
// or step on by itself.
long DecodeUtf8(std::string_view text, size_t& pos) {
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
    // C0 and C1 could only start overlong forms, F5 and up lie beyond U+10FFFF, and 80 to BF only
    // continue a character.
    return -1;
  }
  for (int i = 1; i <= extra; ++i) {
    if (pos + i >= text.size()) return -1;
    unsigned char d = byte(pos + i);
    if ((d & 0xC0) != 0x80) return -1;
    // For the bytes C3 A9 this is 3 << 6 | 0x29 = 0xE9.
    cp = (cp << 6) | (d & 0x3F);
  }
  // The smallest value that needs each number of extra bytes: E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong.
  static const long kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  pos += extra + 1;
  return cp;
}

// `cp` is not checked here, so the -1 of a failed DecodeUtf8 must not be passed on.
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

std::string Utf16Prefix(std::string_view text, long units) {
  size_t pos = 0;
  long used = 0;
  while (pos < text.size()) {
    size_t next = pos;
    long cp = DecodeUtf8(text, next);
    long width = cp >= 0x10000 ? 2 : 1;
    // With 31 units allowed and 30 used, a character above U+FFFF needs 2 more and is left out
    // whole.
    if (cp < 0 || used + width > units) break;
    used += width;
    pos = next;
  }
  return std::string(text.substr(0, pos));
}

// Simple case folding of one code point for the scripts sheet names use in practice.
static long FoldCodePoint(long cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  // 0xD7 is the multiplication sign, which has no case.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  // These capitals lie 0x50 before their small letters, not 0x20: 0x401 folds to 0x451.
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  if (cp >= 0xFF21 && cp <= 0xFF3A) return cp + 0x20;
  if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x131 && cp != 0x138 && cp != 0x149 &&
      cp != 0x17F) {
    // Latin Extended-A pairs: even upper / odd lower in most of the block, shifted by one
    // in 0x139..0x148 and 0x179..0x17E.
    bool shifted = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (shifted ? (cp % 2 == 1) : (cp % 2 == 0)) return cp + 1;
  }
  return cp;
}

std::string FoldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    long cp = DecodeUtf8(text, pos);
    if (cp < 0) {
      out += text[start];
      // DecodeUtf8 did not move `pos`, so without this step the loop would never end.
      pos = start + 1;
      continue;
    }
    AppendUtf8(out, FoldCodePoint(cp));
  }
  return out;
}

}  // namespace rimbalo::xlsx
