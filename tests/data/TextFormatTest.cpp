/*
 * Checks two kinds of reading: which encoding and line end a data file has, and what number a
 * cell's text shows. Both are table driven, each row naming an input and the expected result. The
 * byte readers run twice, once on the whole input and once a byte at a time, and both runs must
 * agree. That covers state kept between calls, which a single call on a whole buffer would not
 * show.
 */
#include "data/TextFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Figures.h"

namespace rimbalo {
namespace {

struct FormatCase {
  std::string name;
  std::string bytes;
  TextEncoding encoding;
  // Rows that leave this out expect a line feed to be found before any Ctrl-Z.
  bool crEndsLines = false;
};

// A byte order mark decides at once, even with a stray FF after it. Without a mark, one malformed
// sequence makes the whole text Cp932, and so does plain ASCII. A carriage return ends lines only
// when no line feed counts, so "A,B\r\nC,D\r" gives false and empty input gives true.
TEST(TextFormatTest, EncodingAndLineEndsFollowTheWholeFile) {
  const std::vector<FormatCase> cases = {
      {"AsciiOnlyStaysCp932", "A,B,1\n", TextEncoding::Cp932},
      {"Utf8WithMultiByteCharacters", "A,\xE8\xA1\xA8,1\n", TextEncoding::Utf8},
      {"Utf8FourByteCharacter", "\xF0\xA0\xAE\xB7\n", TextEncoding::Utf8},
      // Half-width katakana ﾃｽ (C3 BD) is a valid UTF-8 pair; 表 (95 5C) is not UTF-8.
      {"Cp932WithUtf8LookingPairs", "\xC3\xBD,\x95\x5C\n\xC3\xBD\n", TextEncoding::Cp932},
      {"Utf8CutAtTheEnd", "\xE8\xA1\xA8\n\xE8\xA1", TextEncoding::Cp932},
      {"OverlongForm", "\xC0\x80\xE8\xA1\xA8\n", TextEncoding::Cp932},
      {"Surrogate", "\xED\xA0\x80\n", TextEncoding::Cp932},
      {"AboveUnicode", "\xF4\x90\x80\x80\n", TextEncoding::Cp932},
      {"BytesAfterCtrlZDoNotCount", "\xE8\xA1\xA8\n\x1A\xFF", TextEncoding::Utf8},
      {"Utf8Mark",
       "\xEF\xBB\xBF"
       "A\xFF\n",
       TextEncoding::Utf8},
      {"Utf16LittleEndianMark",
       std::string("\xFF\xFE"
                   "A\0\n\0",
                   6),
       TextEncoding::Utf16LE},
      {"Utf16BigEndianMark", std::string("\xFE\xFF\0A\0\n", 6), TextEncoding::Utf16BE},
      {"Utf16WithoutLineFeed",
       std::string("\xFF\xFE"
                   "A\0\r\0",
                   6),
       TextEncoding::Utf16LE, true},
      {"CarriageReturnsOnly", "A,B\rC,D\r", TextEncoding::Cp932, true},
      {"CarriageReturnLineFeed", "A,B\r\nC,D\r", TextEncoding::Cp932},
      {"LineFeedAfterCtrlZDoesNotCount", "A\rB\x1A\n", TextEncoding::Cp932, true},
      {"Empty", "", TextEncoding::Cp932, true},
      {"TwoBytes", "\xFF\xFE", TextEncoding::Utf16LE, true},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DataFileFormat whole = DetectDataFileFormat(c.bytes);
    EXPECT_EQ(whole.encoding, c.encoding);
    EXPECT_EQ(whole.crEndsLines, c.crEndsLines);
    // Fed a byte at a time, so every boundary falls inside a character or a mark.
    DataFileFormatDetector detector;
    // The view points at the loop's own copy of the byte, so it is valid only during this call.
    for (char b : c.bytes) detector.Feed(std::string_view(&b, 1));
    const DataFileFormat pieces = detector.Result();
    EXPECT_EQ(pieces.encoding, c.encoding);
    EXPECT_EQ(pieces.crEndsLines, c.crEndsLines);
  }
}

TEST(TextFormatTest, Utf16DecodesAcrossPiecesAndReplacesWhatIsBroken) {
  // "表𠮷" then a lone high surrogate before "A", then an odd last byte.
  const std::string bytes("\x68\x88\x42\xD8\xB7\xDF\x00\xD8\x41\x00\x42", 11);
  // The literal is split before "A" because A is a hex digit and would be taken into the \xBD
  // escape.
  const std::string expected =
      "\xE8\xA1\xA8\xF0\xA0\xAE\xB7\xEF\xBF\xBD"
      "A\xEF\xBF\xBD";
  std::string whole;
  // With false the low byte comes first: 68 88 reads as U+8868, 表.
  Utf16Decoder decoder(false);
  decoder.Append(bytes, whole);
  // The last byte, 42, never gets its partner; only the end of input shows that, so the second
  // U+FFFD depends on this call.
  decoder.Finish(whole);
  EXPECT_EQ(whole, expected);
  std::string pieces;
  Utf16Decoder byBytes(false);
  for (char b : bytes) byBytes.Append(std::string_view(&b, 1), pieces);
  byBytes.Finish(pieces);
  EXPECT_EQ(pieces, expected);
}

struct FigureCase {
  std::string text;
  FigureReading reading;
  std::string plain;  // for Normalised
};

// Commas must part groups of three digits: "12,345" becomes "12345", while "1,25" is unreadable.
// Blank text counts as written, and "1e999" is refused although well formed, being beyond a
// double's range.
TEST(FiguresTest, ReadsWhatAFigureShows) {
  const std::vector<FigureCase> cases = {
      {"1250", FigureReading::AsWritten, ""},
      {"-35.5", FigureReading::AsWritten, ""},
      {" 12 ", FigureReading::AsWritten, ""},
      {"1e3", FigureReading::AsWritten, ""},
      {".5", FigureReading::AsWritten, ""},
      {"   ", FigureReading::AsWritten, ""},
      {"12,345", FigureReading::Normalised, "12345"},
      {"-1,234,567.25", FigureReading::Normalised, "-1234567.25"},
      {"１２３", FigureReading::Normalised, "123"},
      {"－４５．５", FigureReading::Normalised, "-45.5"},
      {"−７", FigureReading::Normalised, "-7"},
      {"１，０００", FigureReading::Normalised, "1000"},
      {"　８　", FigureReading::Normalised, "8"},
      {"1,25", FigureReading::Unreadable, ""},
      {"1,2345", FigureReading::Unreadable, ""},
      {",123", FigureReading::Unreadable, ""},
      {"1,,234", FigureReading::Unreadable, ""},
      {"NaN", FigureReading::Unreadable, ""},
      {"inf", FigureReading::Unreadable, ""},
      {"0x1F", FigureReading::Unreadable, ""},
      {"1e999", FigureReading::Unreadable, ""},
      {"1e", FigureReading::Unreadable, ""},
      {"-", FigureReading::Unreadable, ""},
      {".", FigureReading::Unreadable, ""},
      {"12円", FigureReading::Unreadable, ""},
      {"▲100", FigureReading::Unreadable, ""},
      {"1 2", FigureReading::Unreadable, ""},
      {"\xEF\xBC", FigureReading::Unreadable, ""},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string plain;
    EXPECT_EQ(ReadFigure(c.text, plain), c.reading);
    // For the other readings the content of plain is left unchecked.
    if (c.reading == FigureReading::Normalised) {
      EXPECT_EQ(plain, c.plain);
    }
  }
}

}  // namespace
}  // namespace rimbalo
