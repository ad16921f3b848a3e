#include "dialog/LineBreaking.h"

#include <gtest/gtest.h>

#include "base/Utf8Text.h"

namespace rimbalo {
namespace {

// Two units a full-width character, one an ASCII one, as a proportional font roughly has.
int Width(std::string_view text) {
  int w = 0;
  for (size_t pos = 0; pos < text.size();) w += DecodeUtf8(text, pos) < 0x80 ? 1 : 2;
  return w;
}

TEST(LineBreaking, BreaksWhereJapaneseTextMay) {
  const struct {
    const char* text;
    int maxWidth;
    const char* broken;
  } cases[] = {
      // One character too long: after the comma, not a lone 「い」 on a line of its own.
      {"「読込みファイル」を指定して、リストに内容をセットしてください", 60,
       "「読込みファイル」を指定して、\nリストに内容をセットしてください"},
      // What fits stays; line feeds of the text stay.
      {"チェックの付いた「使用データ」がありません\n次の行", 60,
       "チェックの付いた「使用データ」がありません\n次の行"},
      // Without punctuation the lines come out about equally long.
      {"あいうえおかきくけこさしすせそたちつてと", 36,
       "あいうえおかきくけこ\nさしすせそたちつてと"},
      // Never before a long-vowel mark or small kana, nor after an opening bracket: the
      // middle would be the best place in each of these.
      {"あああああコーヒーあああ", 20, "あああああコー\nヒーあああ"},
      {"あああああきっさてんああ", 20, "あああああきっ\nさてんああ"},
      {"あああああ「こ」ああああ", 20, "あああああ「こ」\nああああ"},
      // Nor inside a word of ASCII letters; after a blank is a break.
      {"あいLibreOfficeです", 16, "あい\nLibreOfficeです"},
      {"see LibreOffice now", 12, "see \nLibreOffice \nnow"},
      // A word too long for any line is cut where the line is full.
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakLines(c.text, c.maxWidth, Width), c.broken) << c.text;
}

}  // namespace
}  // namespace rimbalo
