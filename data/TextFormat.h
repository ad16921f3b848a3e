#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace rimbalo {

// How a data file's bytes are to be read.
enum class TextEncoding { Cp932, Utf8, Utf16LE, Utf16BE };

// What a first look at the whole file tells: its encoding and what ends its lines.
struct DataFileFormat {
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
// mark decides the encoding (UTF-8, UTF-16 LE or BE); without one the file is UTF-8 when
// every byte up to a Ctrl-Z is well-formed UTF-8 and some character takes more than one
// byte, and code page 932 otherwise.
class DataFileFormatDetector {
 public:
  void Feed(std::string_view bytes);
  // The format of everything fed so far, taken as the whole file.
  DataFileFormat Result();

 private:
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
  // UTF-8 walk: continuation bytes still due and the range the next one must be in.
  int due_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  bool wellFormed_ = true;
  bool multiByte_ = false;
  bool hasLineFeed_ = false;
};

// The format of a file held whole in memory.
DataFileFormat DetectDataFileFormat(std::string_view bytes);

}  // namespace rimbalo
