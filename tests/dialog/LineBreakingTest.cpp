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
      // Never before a long-vowel mark or small kana: the middle would be the best place
      // in each of these.
      {"アアアアアコーヒーアアア", 20, "アアアアアコー\nヒーアアア"},
      {"アアアアアキッサテンアア", 20, "アアアアアキッ\nサテンアア"},
      // Before a bracket rather than inside it, before a word rather than inside it.
      {"あああああ「こ」ああああ", 20, "あああああ\n「こ」ああああ"},
      {"あああああコーヒーあああ", 20, "あああああ\nコーヒーあああ"},
      // Nor inside a word of ASCII letters; after a blank is a break.
      {"あいLibreOfficeです", 16, "あい\nLibreOfficeです"},
      {"see LibreOffice now", 12, "see \nLibreOffice \nnow"},
      // A word too long for any line is cut where the line is full.
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakLines(c.text, c.maxWidth, Width), c.broken) << c.text;
}

// The boxes' texts at the width a message box is given (40 full-width characters): each
// line ends at a phrase's end, before a bracket or after a particle, never inside a word.
TEST(LineBreaking, MessagesBreakAtTheBoxWidthWherePhrasesEnd) {
  const int boxWidth = MessageBoxLineWidth(Width("あ"), 1280);
  ASSERT_EQ(boxWidth, 80);
  const struct {
    const char* text;
    const char* broken;
  } cases[] = {
      {"「月次売上データ2024年度版.csv」は文字のファイルではありません（文字として読めないバイ"
       "トがあります）",
       "「月次売上データ2024年度版.csv」は文字のファイルではありません\n"
       "（文字として読めないバイトがあります）"},
      {"CSV形式（カンマ区切り）かタブ区切りのテキストファイル、またはExcelブック（xlsx）を指"
       "定してください",
       "CSV形式（カンマ区切り）かタブ区切りのテキストファイル、\n"
       "またはExcelブック（xlsx）を指定してください"},
      {"チェックの付いた「使用データ」がありません", "チェックの付いた「使用データ」がありません"},
      // No phrase ends: where kana give way to a word, not inside one.
      {"作成済みのファイルと同じ名前のファイルを作成しようとしたため処理を中止しましたので確認"
       "してください",
       "作成済みのファイルと同じ名前のファイルを\n"
       "作成しようとしたため処理を中止しましたので確認してください"},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakLines(c.text, boxWidth, Width), c.broken) << c.text;
  // A small work area narrows the box; a huge font still gets one character a line.
  EXPECT_EQ(MessageBoxLineWidth(24, 1280), 640);
  EXPECT_EQ(MessageBoxLineWidth(900, 1280), 900);
}

}  // namespace
}  // namespace rimbalo
