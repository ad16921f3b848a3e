/*
 * Works out from raw bytes what kind of file they make, which encoding they are in and what ends
 * the lines, and turns UTF-16 into UTF-8. Each piece given to Feed goes first through Survey,
 * which counts over every byte, and then, until a Ctrl-Z, to Take, which looks for line feeds and
 * keeps the UTF-8 verdict. Result weighs both sets of findings. Counts, offsets and half-read
 * characters carry over between pieces, so the pieces must come in file order and Result after the
 * last.
 */
#include "data/TextFormat.h"

#include <algorithm>
#include <cstring>

#include "base/Utf8Text.h"
#include "data/Cp932.h"

namespace rimbalo {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The stream a password-protected workbook keeps its package in, named in UTF-16.
const std::string& EncryptedStreamName() {
  // A zero byte after each letter gives the little-endian form, 32 bytes for the 16 letters.
  static const std::string name = [] {
    std::string utf16;
    for (const char c : std::string_view("EncryptedPackage")) utf16 += {c, '\0'};
    return utf16;
  }();
  return name;
}

}  // namespace

// A high surrogate waits in highSurrogate_ for the next unit: D83D then DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = U+1F600. If no low half follows, U+FFFD stands for it and the new unit is still
// handled below, as it may itself be a high surrogate.
void Utf16Decoder::AppendUnit(unsigned unit, std::string& out) {
  if (highSurrogate_ != 0) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      highSurrogate_ = 0;
      return;
    }
    out.append(kReplacement);
    highSurrogate_ = 0;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    out.append(kReplacement);
  } else {
    AppendUtf8(out, unit);
  }
}

void Utf16Decoder::Append(std::string_view bytes, std::string& out) {
  size_t i = 0;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  if (pendingByte_ >= 0 && !bytes.empty()) {
    const unsigned first = static_cast<unsigned>(pendingByte_);
    AppendUnit(bigEndian_ ? (first << 8) | byte(0) : first | (byte(0) << 8), out);
    pendingByte_ = -1;
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2) {
    AppendUnit(bigEndian_ ? (byte(i) << 8) | byte(i + 1) : byte(i) | (byte(i + 1) << 8), out);
  }
  if (i < bytes.size()) pendingByte_ = byte(i);
}

void Utf16Decoder::Finish(std::string& out) {
  if (highSurrogate_ != 0 || pendingByte_ >= 0) out.append(kReplacement);
  highSurrogate_ = 0;
  pendingByte_ = -1;
}

void DataFileFormatDetector::Survey(std::string_view bytes) {
  if (magic_.size() < kCompoundFileMagic.size()) {
    magic_.append(bytes.substr(0, kCompoundFileMagic.size() - magic_.size()));
  }
  if (magic_ == kCompoundFileMagic && !encrypted_) {
    compoundTail_.append(bytes);
    encrypted_ = compoundTail_.find(EncryptedStreamName()) != std::string::npos;
    // Keeps the last 32 bytes, enough to find a name cut by a piece's end without holding the
    // whole file.
    compoundTail_.erase(
        0, compoundTail_.size() - std::min(compoundTail_.size(), EncryptedStreamName().size()));
  }
  // The two are equal only while no earlier piece held a Ctrl-Z: one at index 30 of a second
  // 100-byte piece leaves 130 against 200, and the count stays there. This must run before offset_
  // moves on.
  if (contentBytes_ == offset_) {
    const size_t eof = bytes.find('\x1A');
    contentBytes_ += eof == std::string_view::npos ? bytes.size() : eof;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Parity counts from the start of the file, so a piece of odd length does not swap the two
    // zero counts.
    const bool odd = ((offset_ + i) & 1) != 0;
    if (b == 0) {
      ++(odd ? zeroOdd_ : zeroEven_);
      if (odd && previous_ == '\n') lineFeedLE_ = true;
    } else if (b < 0x20) {
      if (odd && b == '\n' && previous_ == 0) lineFeedBE_ = true;
      // Text holds tabs, line ends, form feeds, escapes and the Ctrl-Z that ends it.
      if (b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A && b != 0x1B) {
        ++controls_;
      }
    }
    previous_ = b;
    if (cp932Lead_) {
      cp932Lead_ = false;
      if (IsCp932TrailByte(b)) continue;
      ++cp932Invalid_;  // and the byte starts a character of its own
    }
    if (b < 0x80) continue;
    if (IsCp932LeadByte(b)) {
      cp932Lead_ = true;
    } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
      ++cp932Invalid_;
    }
  }
  offset_ += bytes.size();
}

bool DataFileFormatDetector::LooksLikeUtf16(bool& bigEndian) const {
  if (offset_ < 2 || offset_ % 2 != 0) return false;
  // In 1000 bytes, or 500 units, at least 125 must have a zero high byte, and with 125 at most 15
  // may have a zero low byte. From 256 units on, an aligned line feed is needed too; a shorter
  // file may be a single line.
  const uint64_t units = offset_ / 2;
  // Latin letters, digits and separators have a zero high byte; kanji and kana do not,
  // and a few of them have a zero low byte.
  if (zeroOdd_ * 4 >= units && zeroEven_ * 8 <= zeroOdd_ && (lineFeedLE_ || units < 256)) {
    bigEndian = false;
    return true;
  }
  if (zeroEven_ * 4 >= units && zeroOdd_ * 8 <= zeroEven_ && (lineFeedBE_ || units < 256)) {
    bigEndian = true;
    return true;
  }
  return false;
}

DataFileKind DataFileFormatDetector::Kind(TextEncoding encoding) const {
  if (magic_.starts_with("PK\x03\x04") || magic_.starts_with("PK\x05\x06")) {
    return DataFileKind::ZipArchive;
  }
  if (magic_ == kCompoundFileMagic) {
    return encrypted_ ? DataFileKind::EncryptedWorkbook : DataFileKind::OldWorkbook;
  }
  if (magic_.starts_with("%PDF-")) return DataFileKind::Pdf;
  const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
  // UTF-16 is settled here because its normal zero bytes could make it Binary below.
  if (utf16) return offset_ <= (hasMark_ ? 2u : 0u) ? DataFileKind::Empty : DataFileKind::Text;
  if (contentBytes_ == 0 || (contentBytes_ == kUtf8Mark.size() && hasMark_)) {
    return DataFileKind::Empty;
  }
  // A stray NUL, control character or undecodable byte is a slip (a broken copy, an
  // editor's accident): the file is still read, without them. Many are no text.
  const uint64_t zeros = zeroEven_ + zeroOdd_;
  // More than one byte in fifty: in 1000 bytes, 20 zeros still pass as text and 21 do not. The
  // minimum counts keep a short file from failing on a single slip.
  if (zeros >= 2 && zeros * 50 > offset_) return DataFileKind::Binary;
  if (controls_ >= 4 && controls_ * 50 > offset_) return DataFileKind::Binary;
  if (encoding == TextEncoding::Cp932 && cp932Invalid_ >= 16 && cp932Invalid_ * 50 > offset_) {
    return DataFileKind::Binary;
  }
  return DataFileKind::Text;
}

void DataFileFormatDetector::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  Survey(bytes);
  if (ended_) return;
  if (decided_) {
    Take(bytes);
    return;
  }
  // Three bytes decide every mark; a shorter file is decided when it ends.
  head_.append(bytes);
  if (head_.size() >= kUtf8Mark.size()) Decide();
}

void DataFileFormatDetector::Decide() {
  decided_ = true;
  if (head_.starts_with("\xFF\xFE")) {
    hasMark_ = true;
    marked_ = TextEncoding::Utf16LE;
    utf16_ = Utf16Decoder(false);
  } else if (head_.starts_with("\xFE\xFF")) {
    hasMark_ = true;
    marked_ = TextEncoding::Utf16BE;
    utf16_ = Utf16Decoder(true);
  } else if (head_.starts_with(kUtf8Mark)) {
    hasMark_ = true;
    marked_ = TextEncoding::Utf8;
  }
  std::string head;
  head.swap(head_);
  Take(head);
}

void DataFileFormatDetector::Take(std::string_view bytes) {
  if (marked_ == TextEncoding::Utf16LE || marked_ == TextEncoding::Utf16BE) {
    // Only the line ends are left to learn; they show in the decoded text.
    scratch_.clear();
    // Searched after decoding, since a raw 0x0A can be half of another unit: U+300A is 0A 30 in
    // little-endian order.
    utf16_.Append(bytes, scratch_);
    std::string_view text = scratch_;
    if (const size_t eof = text.find('\x1A'); eof != std::string_view::npos) {
      text = text.substr(0, eof);
      ended_ = true;
    }
    hasLineFeed_ = hasLineFeed_ || text.find('\n') != std::string_view::npos;
    return;
  }
  if (const size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) {
    bytes = bytes.substr(0, eof);
    ended_ = true;
  }
  Scan(bytes);
}

void DataFileFormatDetector::Scan(std::string_view bytes) {
  if (!hasLineFeed_ && std::memchr(bytes.data(), '\n', bytes.size()) != nullptr) {
    hasLineFeed_ = true;
  }
  utf8_.Feed(bytes);
}

DataFileFormat DataFileFormatDetector::Result() {
  if (!decided_) Decide();
  DataFileFormat format;
  if (hasMark_) {
    format.encoding = marked_;
  } else if (bool bigEndian = false; LooksLikeUtf16(bigEndian)) {
    // Tested before UTF-8, because "AB" in UTF-16 is also well-formed single-byte UTF-8: it would
    // fall to Cp932, and its 2 zeros in 4 bytes would make it Binary.
    format.encoding = bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    // The bytewise scan behind hasLineFeed_ ignores alignment, so the survey's aligned line feeds
    // decide instead.
    format.crEndsLines = !(bigEndian ? lineFeedBE_ : lineFeedLE_);
    format.kind = Kind(format.encoding);
    return format;
  } else if (utf8_.WellFormed() && utf8_.Complete() && utf8_.MultiByte()) {
    // Pure ASCII has no multi-byte character and stays Cp932.
    format.encoding = TextEncoding::Utf8;
  }
  format.crEndsLines = !hasLineFeed_;
  format.kind = Kind(format.encoding);
  return format;
}

DataFileFormat DetectDataFileFormat(std::string_view bytes) {
  DataFileFormatDetector detector;
  detector.Feed(bytes);
  return detector.Result();
}

}  // namespace rimbalo
