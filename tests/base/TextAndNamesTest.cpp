/*
 * Checks the text helpers that cut, measure, decode, repair and compare names. The cutting tests
 * cover two different limits, UTF-16 units and UTF-8 bytes, and in both a character that does not
 * fit whole is dropped whole. The UTF-8 test runs the same bytes through the decoder, the checker
 * and the repairer, which must agree on what is well formed.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Utf8Text.h"
#include "base/XmlName.h"

namespace rimbalo {
namespace {

TEST(CutToUtf16Units, CountsWhatTheSpreadsheetCounts) {
  const struct {
    std::string text;
    long units;
    std::string cut;
  } cases[] = {
      {"abcdef", 3, "abc"},
      {"abc", 3, "abc"},
      {"ab", 5, "ab"},
      {"abc", 0, ""},
      {"", 4, ""},
      {"東西商事", 2, "東西"},
      {"aあbい", 3, "aあb"},
      {"ｱｲｳ", 2, "ｱｲ"},
      // A character outside the BMP takes two units and is never split.
      {"𠮷野家", 2, "𠮷"},
      {"𠮷野家", 1, ""},
      {"a𠮷", 2, "a"},
      {"a𠮷b", 3, "a𠮷"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutToUtf16Units(c.text, c.units), c.cut) << c.text << " " << c.units;
    EXPECT_LE(Utf16Length(CutToUtf16Units(c.text, c.units)), c.units);
  }
  // The first character counts two units and the other two one each; bytes that are not UTF-8 give
  // -1 in place of a length.
  EXPECT_EQ(Utf16Length("𠮷野家"), 4);
  EXPECT_EQ(Utf16Length("\xff"), -1);
}

TEST(Utf8Rules, DecodingCheckingAndRepairingAgree) {
  struct Case {
    const char* what;
    std::string bytes;
    bool wellFormed;
    std::string repaired;
  };
  // Overlong forms, surrogates and values that are too large give one U+FFFD (EF BF BD) per byte,
  // so four bytes become four marks. A character cut short at the end gives a single mark for the
  // bytes that are there.
  const Case cases[] = {
      {"ASCII", "a,1", true, "a,1"},
      {"three and four bytes", "表\xF0\xA0\xAE\xB7", true, "表\xF0\xA0\xAE\xB7"},
      {"overlong two bytes", "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong three bytes", "\xE0\x80\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut short", "a\xE8\xA1", false, "a\xEF\xBF\xBD"},
      {"stray continuation",
       "\x80"
       "a",
       false,
       "\xEF\xBF\xBD"
       "a"},
  };
  for (const Case& c : cases) {
    // DecodeUtf8 moves pos past what it read, and a negative result ends the loop at the first bad
    // character.
    std::size_t pos = 0;
    bool decoded = true;
    while (pos < c.bytes.size() && decoded) decoded = DecodeUtf8(c.bytes, pos) >= 0;
    Utf8Checker checker;
    checker.Feed(c.bytes);
    std::string repaired;
    AppendValidUtf8(c.bytes, repaired);
    EXPECT_EQ(decoded, c.wellFormed) << c.what;
    // Both answers are needed: the text cut short ends inside a character, which is a matter of
    // completeness.
    EXPECT_EQ(checker.WellFormed() && checker.Complete(), c.wellFormed) << c.what;
    EXPECT_EQ(repaired, c.repaired) << c.what;
  }
}

TEST(CutUtf8Bytes, NeverSplitsACharacter) {
  EXPECT_EQ(CutUtf8Bytes("abc", 5), "abc");
  EXPECT_EQ(CutUtf8Bytes("abc", 2), "ab");
  EXPECT_EQ(CutUtf8Bytes("aあ", 3), "a");  // あ takes three bytes
  EXPECT_EQ(CutUtf8Bytes("aあ", 4), "aあ");
}

// The name starts after the last colon, and the comparison takes the whole name, so formula1 is
// not formula.
TEST(LocalName, DropsOnlyThePrefix) {
  EXPECT_STREQ(LocalName("x:sheet"), "sheet");
  EXPECT_STREQ(LocalName("sheet"), "sheet");
  EXPECT_STREQ(LocalName("a:b:c"), "c");
  EXPECT_TRUE(HasLocalName("c14:formula", "formula"));
  EXPECT_FALSE(HasLocalName("formula1", "formula"));
}

}  // namespace
}  // namespace rimbalo
