#include "data/Cp932.h"

#include <iconv.h>

#include <cerrno>

#include "base/Utf8Text.h"

namespace rimbalo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

iconv_t ToIconv(void* handle) {
  return static_cast<iconv_t>(handle);
}

}  // namespace

Cp932Decoder::Cp932Decoder() {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  handle_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

Cp932Decoder::~Cp932Decoder() {
  if (handle_) iconv_close(ToIconv(handle_));
}

bool Cp932Decoder::Valid() const {
  return handle_ != nullptr;
}

void Cp932Decoder::AppendUtf8(std::string_view bytes, std::string& out) {
  if (IsAscii(bytes)) {
    out.append(bytes);
    return;
  }
  if (!handle_) {  // without a converter only ASCII survives
    for (unsigned char b : bytes) {
      if (b < 0x80) {
        out.push_back(static_cast<char>(b));
      } else {
        out.append(kReplacement);
        ++replaced_;
      }
    }
    return;
  }
  // Every input byte yields at most three output bytes (a half-width kana, or U+FFFD).
  const size_t base = out.size();
  out.resize(base + bytes.size() * 3);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = out.data() + base;
  size_t outLeft = bytes.size() * 3;
  iconv(ToIconv(handle_), nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    if (iconv(ToIconv(handle_), &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
      break;
    }
    if (errno != EILSEQ && errno != EINVAL) break;  // E2BIG cannot happen with the sizing above
    // A lead byte with a proper second byte is one unmapped character; anything else
    // costs a single byte, so a stray lead byte never swallows the text after it.
    const auto* u = reinterpret_cast<const unsigned char*>(in);
    const size_t skip = inLeft >= 2 && IsCp932LeadByte(u[0]) && IsCp932TrailByte(u[1]) ? 2 : 1;
    in += skip;
    inLeft -= skip;
    for (char c : kReplacement) *outPtr++ = c;
    ++replaced_;
    outLeft -= kReplacement.size();
    iconv(ToIconv(handle_), nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<size_t>(outPtr - out.data()));
}

}  // namespace rimbalo
