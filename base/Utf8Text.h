#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The program's one home of the UTF-8 rules: decoding, encoding, checking and repairing
// UTF-8, and measuring and cutting it the way the spreadsheet counts characters (in UTF-16
// units).

namespace rimbalo {

// What a UTF-8 lead byte starts: the sequence's length in bytes (0: no sequence starts
// with this byte) and the range its second byte must lie in, which rules out overlong
// forms, surrogates and code points above U+10FFFF.
struct Utf8Lead {
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
};
constexpr Utf8Lead Utf8LeadOf(unsigned char b) {
  Utf8Lead lead;
  if (b < 0x80) {
    lead.length = 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    lead.length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    lead.length = 3;
    if (b == 0xE0) lead.low = 0xA0;
    if (b == 0xED) lead.high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    lead.length = 4;
    if (b == 0xF0) lead.low = 0x90;
    if (b == 0xF4) lead.high = 0x8F;
  }
  return lead;
}

// Checks bytes fed in pieces of any size for well-formed UTF-8.
class Utf8Checker {
 public:
  // Takes the next bytes; returns false (and stays false) at the first ill-formed byte.
  bool Feed(std::string_view bytes);
  bool WellFormed() const { return wellFormed_; }
  // Whether the bytes so far end between characters.
  bool Complete() const { return due_ == 0; }
  // Whether any character of more than one byte was met.
  bool MultiByte() const { return multiByte_; }

 private:
  int due_ = 0;                             // continuation bytes still to come
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range the next one must lie in
  bool wellFormed_ = true;
  bool multiByte_ = false;
};

// Whether every byte of `bytes` is below 0x80.
bool IsAscii(std::string_view bytes);
// Appends `bytes` to `out` as valid UTF-8: each ill-formed part becomes U+FFFD.
void AppendValidUtf8(std::string_view bytes, std::string& out);

// Decodes the code point starting at `pos`, advancing `pos`; returns -1 on malformed UTF-8.
long DecodeUtf8(std::string_view text, std::size_t& pos);
// Appends `cp` to `out` as UTF-8.
void AppendUtf8(std::string& out, long cp);
// Length in UTF-16 units (how the spreadsheet counts characters), or -1 when not UTF-8.
long Utf16Length(std::string_view text);
// The longest prefix of `text` of at most `units` UTF-16 units, never splitting a character.
std::string CutToUtf16Units(std::string_view text, long units);
// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character, for fixed
// byte buffers such as a message's description.
std::string CutUtf8Bytes(std::string_view text, std::size_t maxBytes);

}  // namespace rimbalo
