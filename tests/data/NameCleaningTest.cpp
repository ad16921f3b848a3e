#include "data/NameCleaning.h"

#include <gtest/gtest.h>

#include <string>

namespace rimbalo {
namespace {

const char* const kForbidden[] = {":", "\\", "?",  "/",  "*",  "[",  "]",  "\"", "|",
                                  "<", ">",  "：", "？", "／", "＊", "［", "］"};

TEST(NameCleaningTest, EachForbiddenCharacterGoesWhereverItStands) {
  for (const std::string c : kForbidden) {
    SCOPED_TRACE(c);
    EXPECT_EQ(RemoveForbiddenChars(c + "東西" + c + "商事" + c), "東西商事");
  }
}

TEST(NameCleaningTest, AllAtOnce) {
  std::string all;
  for (const char* c : kForbidden) all += c;
  EXPECT_EQ(RemoveForbiddenChars(all), "");
  EXPECT_EQ(RemoveForbiddenChars("北原/製作所"), "北原製作所");
}

TEST(NameCleaningTest, LookAlikesAndOtherCharactersStay) {
  // Full-width yen, backslash, vertical bar, angle brackets; kana whose code page 932
  // form holds 0x5C, 0x5B, 0x5D or 0x7C; punctuation, half-width kana, a control byte.
  for (const std::string s :
       {"￥＼｜＜＞", "表示ソフト能ゼゾポ", " 、。,.・ｱｲｳ", "a\tb\x01", "－～〜"}) {
    EXPECT_EQ(RemoveForbiddenChars(s), s);
  }
  const std::string forty(40, 'x');
  EXPECT_EQ(RemoveForbiddenChars(forty), forty);
}

}  // namespace
}  // namespace rimbalo
