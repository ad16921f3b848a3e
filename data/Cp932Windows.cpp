// The code page 932 decoder on Windows, where the system's own tables stand in for
// iconv. Built instead of Cp932.cpp there; the same replacement rules apply.
#include <windows.h>

#include "base/Utf8Text.h"
#include "data/Cp932.h"

namespace rimbalo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr UINT kCodePage = 932;

// Appends the UTF-8 form of one character of code page 932; false when it has none.
bool AppendCharacter(std::string_view bytes, std::string& out) {
  wchar_t wide[2];
  const int length = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), wide, 2);
  if (length <= 0) return false;
  char utf8[8];
  const int written =
      WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8, sizeof utf8, nullptr, nullptr);
  if (written <= 0) return false;
  out.append(utf8, static_cast<size_t>(written));
  return true;
}

}  // namespace

// Nothing to open: the handle only says the decoder is usable.
Cp932Decoder::Cp932Decoder() : handle_(this) {}

Cp932Decoder::~Cp932Decoder() = default;

bool Cp932Decoder::Valid() const {
  return handle_ != nullptr;
}

void Cp932Decoder::AppendUtf8(std::string_view bytes, std::string& out) {
  if (IsAscii(bytes)) {
    out.append(bytes);
    return;
  }
  out.reserve(out.size() + bytes.size() * 3 / 2);
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A lead byte with a proper second byte is one character, mapped or not; anything
    // else costs a single byte, so a stray lead byte never swallows the text after it.
    const size_t size = i + 1 < bytes.size() && IsCp932LeadByte(b) &&
                                IsCp932TrailByte(static_cast<unsigned char>(bytes[i + 1]))
                            ? 2
                            : 1;
    // Of the single bytes above ASCII only the half-width katakana are characters; the
    // system would quietly map 0x80, 0xA0 and 0xFD..0xFF to private or control points.
    const bool halfWidth = size == 1 && b >= 0xA1 && b <= 0xDF;
    if ((size == 1 && !halfWidth) || !AppendCharacter(bytes.substr(i, size), out)) {
      out.append(kReplacement);
      ++replaced_;
    }
    i += size;
  }
}

}  // namespace rimbalo
