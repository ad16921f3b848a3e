#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "render/FontCatalogue.h"

namespace rimbalo::render {
namespace {

TEST(FontCatalogue, TemplateFacesStandForInstalledOnesAndMeasureAlike) {
  auto fonts = SystemFontCatalogue();
#ifdef _WIN32
  // The tests' Wine prefix has ＭＳ Ｐゴシック, ＭＳ ゴシック and MS UI Gothic (drawn with
  // IPAPGothic), none of the other Japanese faces.
  EXPECT_EQ(fonts->Resolve("ＭＳ Ｐゴシック"), "ＭＳ Ｐゴシック");
  EXPECT_EQ(fonts->Resolve("ＭＳ ゴシック"), "ＭＳ ゴシック");
  EXPECT_EQ(fonts->Resolve("メイリオ"), "MS UI Gothic");
  EXPECT_EQ(fonts->Resolve("ＭＳ Ｐ明朝"), "MS UI Gothic");  // no mincho: the default
#else
  EXPECT_EQ(fonts->Resolve("ＭＳ Ｐゴシック"), "IPAPGothic");
  EXPECT_EQ(fonts->Resolve("ＭＳ ゴシック"), "IPAGothic");
  EXPECT_EQ(fonts->Resolve("IPAPGothic"), "IPAPGothic");
#endif
  FontSpec font{"ＭＳ Ｐゴシック", 10};
  const double one = fonts->TextWidth(font, "42,880");
  EXPECT_GT(one, 10);
  FontSpec twice = font;
  twice.size = 20;
  EXPECT_NEAR(fonts->TextWidth(twice, "42,880"), 2 * one, 1e-6);  // unhinted: linear in size
  EXPECT_TRUE(fonts->Covers(font, "株式会社ミヤコ青果流通▲"));
  EXPECT_TRUE(fonts->Covers(font, "売上高\t\n"));     // control characters are not drawn
  EXPECT_FALSE(fonts->Covers(font, "\xEE\x80\x80"));  // U+E000, private use: no glyph
  EXPECT_GT(fonts->Metrics(font).ascent, 0);
}

TEST(FontCatalogue, MeasuresFromSeveralThreadsAtOnce) {
  auto fonts = SystemFontCatalogue();
  std::vector<std::thread> threads;
  std::vector<double> widths(8);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        widths[t] =
            fonts->TextWidth({"ＭＳ Ｐゴシック", 9.0 + i % 5, (i & 1) != 0}, "売上高 3期比較");
    });
  for (auto& thread : threads) thread.join();
  for (double w : widths) EXPECT_DOUBLE_EQ(w, widths[0]);
}

}  // namespace
}  // namespace rimbalo::render
