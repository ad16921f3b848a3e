#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace rimbalo {

// Whether `b` starts a double-byte character of code page 932.
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Whether `b` can stand as the second byte of a double-byte character of code page 932.
constexpr bool IsCp932TrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Turns code page 932 bytes into UTF-8. Never fails: what is not code page 932 becomes
// U+FFFD and the rest still decodes. Holds one conversion handle, so make one per load.
class Cp932Decoder {
 public:
  // Opens the conversion; check Valid() before use.
  Cp932Decoder();
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  // Whether the platform could provide the conversion.
  bool Valid() const;

  // Appends the UTF-8 form of `bytes` to `out`.
  void AppendUtf8(std::string_view bytes, std::string& out);

  // How many U+FFFD the decoder has put in place of bytes it could not read, so far.
  size_t Replaced() const { return replaced_; }

 private:
  void* handle_;
  size_t replaced_ = 0;  // iconv_t, kept opaque so the header stays free of <iconv.h>
};

}  // namespace rimbalo
