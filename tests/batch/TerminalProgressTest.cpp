// The progress display on its own: a terminal cannot be had in a test run.
#include "batch/TerminalProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/StderrMessages.h"

namespace rimbalo {
namespace {

// What `draw` wrote on a scratch stream.
template <class Draw>
std::string Written(Draw&& draw) {
  std::FILE* stream = std::tmpfile();
  draw(stream);
  std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  text.resize(std::fread(text.data(), 1, text.size(), stream));
  std::fclose(stream);
  return text;
}

TEST(TerminalProgressTest, PlainLinesTellEachCountAndPhaseOnce) {
  const std::string text = Written([](std::FILE* s) {
    TerminalProgress progress(s, false);
    progress.SetRange(0, 1000);
    for (const char* t :
         {"0/3社 作成中", "0/3社 作成中", "0/3社 PDF作成中", "1/3社 PDF作成中　残り約10秒",
          "1/3社 PDF作成中　残り約5秒", "3/3社 PDF作成中", ""}) {
      progress.SetPosition(500);
      progress.SetText(t);
    }
  });
  EXPECT_EQ(text, "0/3社 作成中\n0/3社 PDF作成中\n1/3社 PDF作成中　残り約10秒\n3/3社 PDF作成中\n");
}

TEST(TerminalProgressTest, BarIsRedrawnInPlaceAndClosedBeforeAMessage) {
  const std::string text = Written([](std::FILE* s) {
    TerminalProgress progress(s, true);
    StderrMessages messages(s, progress);
    progress.SetRange(0, 4);
    progress.SetPosition(2);
    progress.SetText("2/4社 作成中　残り約5秒");
    progress.SetPosition(4);
    progress.SetText("4/4社 作成中");
    messages.Show("失敗", MessageStyle::Error);
    EXPECT_EQ(messages.Show("続けますか", MessageStyle::Question), MessageAnswer::No);
    EXPECT_EQ(messages.ErrorCount(), 1);
  });
  const std::string half = "[" + std::string(20, '#') + std::string(20, '.') + "] ";
  const std::string full = "[" + std::string(40, '#') + "] ";
  // The shorter text blanks what the longer one left: 残り約5秒 and its full-width space took 11
  // columns.
  EXPECT_EQ(text, "\r" + half + "2/4社 作成中　残り約5秒" + "\r" + full +
                      "2/4社 作成中　残り約5秒" + "\r" + full + "4/4社 作成中" +
                      std::string(11, ' ') + "\nrimbalo-batch: 失敗\nrimbalo-batch: 続けますか\n");
}

TEST(TerminalProgressTest, BarLineStaysShortOfTheTerminalsLastColumn) {
  const struct {
    int columns;
    const char* expected;  // the line drawn for half the run done
  } cases[] = {
      // Room for the whole bar; unknown width draws it whole.
      {80, "[####################....................] 12/300社 PDF作成中　残り約1分"},
      {0, "[####################....................] 12/300社 PDF作成中　残り約1分"},
      // A 60-column pane: the bar narrows, the text stays whole, 59 columns in all.
      {60, "[#############..............] 12/300社 PDF作成中　残り約1分"},
      // Narrower still: the bar keeps 10 cells and the text is cut between characters.
      {40, "[#####.....] 12/300社 PDF作成中　残り約"},
      {41, "[#####.....] 12/300社 PDF作成中　残り約1"},
      {8, "[##..] "},
  };
  for (const auto& c : cases) {
    const std::string text = Written([&](std::FILE* s) {
      TerminalProgress progress(s, true, [&] { return c.columns; });
      progress.SetRange(0, 2);
      progress.SetPosition(1);
      progress.SetText("12/300社 PDF作成中　残り約1分");
    });
    EXPECT_EQ(text, std::string("\r") + c.expected) << c.columns;
  }
}

TEST(TerminalProgressTest, TerminalWidthFromTheEnvironmentWhenNoTerminalSays) {
  std::FILE* file = std::tmpfile();
  setenv("COLUMNS", "60", 1);
  EXPECT_EQ(TerminalColumns(fileno(file)), 60);
  unsetenv("COLUMNS");
  EXPECT_EQ(TerminalColumns(fileno(file)), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace rimbalo
