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
  EXPECT_EQ(Utf16Length("𠮷野家"), 4);
  EXPECT_EQ(Utf16Length("\xff"), -1);
}

TEST(CutUtf8Bytes, NeverSplitsACharacter) {
  EXPECT_EQ(CutUtf8Bytes("abc", 5), "abc");
  EXPECT_EQ(CutUtf8Bytes("abc", 2), "ab");
  EXPECT_EQ(CutUtf8Bytes("aあ", 3), "a");  // あ takes three bytes
  EXPECT_EQ(CutUtf8Bytes("aあ", 4), "aあ");
}

TEST(LocalName, DropsOnlyThePrefix) {
  EXPECT_STREQ(LocalName("x:sheet"), "sheet");
  EXPECT_STREQ(LocalName("sheet"), "sheet");
  EXPECT_STREQ(LocalName("a:b:c"), "c");
  EXPECT_TRUE(HasLocalName("c14:formula", "formula"));
  EXPECT_FALSE(HasLocalName("formula1", "formula"));
}

}  // namespace
}  // namespace rimbalo
