#include "xlsx/CaseFolding.h"

#include "base/Utf8Text.h"

namespace rimbalo::xlsx {

// Simple case folding of one code point for the scripts sheet names use in practice.
static long FoldCodePoint(long cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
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
      pos = start + 1;
      continue;
    }
    AppendUtf8(out, FoldCodePoint(cp));
  }
  return out;
}

}  // namespace rimbalo::xlsx
