#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Utf8Text.h"

namespace rimbalo {

// How a data file's bytes are to be read.
enum class TextEncoding { Cp932, Utf8, Utf16LE, Utf16BE };

// What a file is, as far as its bytes tell, before any of it is read as data.
enum class DataFileKind {
  Text,               // a data file to read as text
  Empty,              // nothing before the end or a Ctrl-Z, a byte-order mark at most
  ZipArchive,         // a workbook (.xlsx) or some other zip archive
  OldWorkbook,        // a compound file: an .xls workbook or other old binary document
  EncryptedWorkbook,  // a compound file holding a password-protected workbook
  Pdf,
  Binary,  // more than a few NUL bytes, control characters or bytes no text encoding reads
};

// What a first look at the whole file tells: its kind, its encoding and what ends its lines.
struct DataFileFormat {
  DataFileKind kind = DataFileKind::Text;
  TextEncoding encoding = TextEncoding::Cp932;
  // Set for files without a single line feed, whose lines end at a carriage return.
  bool crEndsLines = false;
};

// Turns UTF-16 bytes, fed in pieces of any size, into UTF-8. Unpaired surrogates and an
// odd last byte become U+FFFD, so the conversion never fails.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
  // Appends the UTF-8 form of the next bytes to `out`.
  void Append(std::string_view bytes, std::string& out);
  // Ends the input: whatever is left half-way becomes U+FFFD.
  void Finish(std::string& out);

 private:
  // Appends one code unit's worth of output, pairing surrogates.
  void AppendUnit(unsigned unit, std::string& out);

  bool bigEndian_;
  int pendingByte_ = -1;        // first byte of a unit split between pieces
  unsigned highSurrogate_ = 0;  // waiting for its low half
};

// Learns a data file's format from its bytes, fed in pieces in file order. A byte-order
// mark decides the encoding (UTF-8, UTF-16 LE or BE); without one the file is UTF-16 when
// every other byte is mostly zero and line feeds stand aligned, UTF-8 when every byte up
// to a Ctrl-Z is well-formed UTF-8 and some character takes more than one byte, and code
// page 932 otherwise. The kind looks at every byte, past a Ctrl-Z too: random bytes hold
// one early.
class DataFileFormatDetector {
 public:
  void Feed(std::string_view bytes);
  // The format of everything fed so far, taken as the whole file.
  DataFileFormat Result();

 private:
  // Counts what tells text from other files, over every byte.
  void Survey(std::string_view bytes);
  // Whether the zero bytes say UTF-16 without a mark, and in which order.
  bool LooksLikeUtf16(bool& bigEndian) const;
  // The kind the first bytes and the counts give, for a file in `encoding`.
  DataFileKind Kind(TextEncoding encoding) const;

  // Decides the byte-order mark from the first bytes, then passes them on.
  void Decide();
  // Passes bytes on, once the mark is decided.
  void Take(std::string_view bytes);
  // Walks bytes of a file without a UTF-16 mark, keeping the UTF-8 verdict.
  void Scan(std::string_view bytes);

  std::string head_;  // the first bytes, until the mark is decided
  bool decided_ = false;
  bool ended_ = false;  // a Ctrl-Z was met
  TextEncoding marked_ = TextEncoding::Cp932;
  bool hasMark_ = false;
  Utf16Decoder utf16_{false};
  std::string scratch_;
  Utf8Checker utf8_;  // the UTF-8 verdict
  bool hasLineFeed_ = false;
  // The survey: the file's first bytes, zero bytes at even and odd offsets, line feeds
  // aligned as UTF-16 would hold them, control characters and bytes code page 932 lacks.
  std::string magic_;
  uint64_t offset_ = 0;
  uint64_t zeroEven_ = 0, zeroOdd_ = 0;
  bool lineFeedLE_ = false, lineFeedBE_ = false;
  int previous_ = -1;  // the byte before this piece
  uint64_t controls_ = 0;
  uint64_t cp932Invalid_ = 0;
  bool cp932Lead_ = false;     // the last byte began a double-byte character
  uint64_t contentBytes_ = 0;  // before a Ctrl-Z
  std::string compoundTail_;   // the end of the last piece, for names split between pieces
  bool encrypted_ = false;
};

// The format of a file held whole in memory.
DataFileFormat DetectDataFileFormat(std::string_view bytes);

}  // namespace rimbalo
