/*
 * Decodes, encodes, checks, repairs and cuts UTF-8, with Utf8LeadOf deciding a sequence's length
 * and the range of its second byte. The UTF-16 measures walk the text through DecodeUtf8, which
 * leaves its position alone on malformed input, so a loop over it must stop at -1. Utf8Checker
 * alone keeps state between calls, so one checker serves one stream of bytes.
 */
#include "base/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace rimbalo {

long DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (pos >= text.size()) return -1;
  const unsigned char c = byte(pos);
  const Utf8Lead lead = Utf8LeadOf(c);
  if (lead.length == 1) {
    ++pos;
    return c;
  }
  if (lead.length == 0) return -1;
  const int extra = lead.length - 1;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
  // starts as 2, then becomes 0x82 and 0x20AC.
  long cp = c & (0x7F >> lead.length);
  if (pos + 1 >= text.size() || byte(pos + 1) < lead.low || byte(pos + 1) > lead.high) return -1;
  for (int i = 1; i <= extra; ++i) {
    if (pos + i >= text.size()) return -1;
    unsigned char d = byte(pos + i);
    if ((d & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (d & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, long cp) {
  // `cp` must be a valid code point: surrogates and values above 0x10FFFF are not caught here.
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

bool Utf8Checker::Feed(std::string_view bytes) {
  if (!wellFormed_) return false;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // A sequence may be split between calls: after E3 81 one byte is due, and 82 at the start of
    // the next piece ends it. Feed does not report a missing end, so ask Complete after the last
    // piece.
    if (due_ > 0) {
      if (b < low_ || b > high_) return wellFormed_ = false;
      low_ = 0x80;
      high_ = 0xBF;
      --due_;
      continue;
    }
    if (b < 0x80) continue;
    const Utf8Lead lead = Utf8LeadOf(b);
    if (lead.length == 0) return wellFormed_ = false;
    due_ = lead.length - 1;
    low_ = lead.low;
    high_ = lead.high;
    multiByte_ = true;
  }
  return true;
}

bool IsAscii(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  // Eight bytes at a time: figure fields are long runs of ASCII.
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
    p += 8;
    n -= 8;
  }
  while (n > 0) {
    if (static_cast<unsigned char>(*p) & 0x80) return false;
    ++p;
    --n;
  }
  return true;
}

void AppendValidUtf8(std::string_view bytes, std::string& out) {
  if (IsAscii(bytes)) {
    out.append(bytes);
    return;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const Utf8Lead lead = Utf8LeadOf(b);
    const size_t len = static_cast<size_t>(lead.length);
    // The longest well-formed start is replaced by one U+FFFD, as Unicode recommends.
    size_t good = len == 0 ? 0 : 1;
    if (good && i + 1 < n && s[i + 1] >= lead.low && s[i + 1] <= lead.high) {
      good = 2;
      while (good < len && i + good < n && (s[i + good] & 0xC0) == 0x80) ++good;
    }
    if (len != 0 && good == len) {
      out.append(reinterpret_cast<const char*>(s + i), len);
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // E3 81 41 gives one U+FFFD for the first two bytes, then 'A'. A byte that starts nothing is
      // skipped alone, so the loop always moves on.
      i += good == 0 ? 1 : good;
    }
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
    // With a limit of 2, 'a' and U+1F600 need 1 + 2 = 3 units, so only 'a' is kept; malformed
    // bytes end the prefix too.
    if (cp < 0 || used + width > units) break;
    used += width;
    pos = next;
  }
  return std::string(text.substr(0, pos));
}

std::string CutUtf8Bytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // text[end] exists because the text is longer than `maxBytes`. For 61 E3 81 82 cut to 3, `end`
  // goes from 3 to 1 and leaves 'a'.
  std::size_t end = maxBytes;
  // Back up over continuation bytes so the character at `end` is not split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace rimbalo
