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

TEST(NameCleaningTest, DeviceNamesBeforeTheFirstDotGetAnUnderscore) {
  const struct {
    const char* stem;
    const char* safe;
  } cases[] = {
      {"NUL.txt_東西商事", "NUL_.txt_東西商事"},
      {"con", "con_"},
      {"CON ", "CON_ "},  // blanks before the end or a dot are ignored by Windows
      {"Aux  .x", "Aux_  .x"},
      {"COM1.x_北原", "COM1_.x_北原"},
      {"com0", "com0_"},
      {"LPT9", "LPT9_"},
      {"LPT\xC2\xB9.a", "LPT\xC2\xB9_.a"},
      {"CONOUT$", "CONOUT$_"},
      {"NUL.", "NUL_."},
      // Not a device: more before the dot, a letter or another number after the word.
      {"NUL_東西商事", "NUL_東西商事"},
      {"CON(会社ごと)", "CON(会社ごと)"},
      {"COM10", "COM10"},
      {"COMA.x", "COMA.x"},
      {" NUL", " NUL"},
      {"LPT\xC2\xB4", "LPT\xC2\xB4"},
      {"東西.", "東西."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AvoidDeviceName(c.stem), c.safe) << c.stem;
}

}  // namespace
}  // namespace rimbalo
