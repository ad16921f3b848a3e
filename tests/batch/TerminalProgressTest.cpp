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

TEST(TerminalProgressTest, PlainLinesTellEachStepOnce) {
  const std::string text = Written([](std::FILE* s) {
    TerminalProgress progress(s, false);
    progress.SetRange(0, 3);
    for (int p : {0, 1, 1, 2, 3, 0}) progress.SetPosition(p);
    progress.SetRange(0, 2);
    progress.SetPosition(2);
  });
  EXPECT_EQ(text, "[1/3]\n[2/3]\n[3/3]\n[2/2]\n");
}

TEST(TerminalProgressTest, BarIsRedrawnInPlaceAndClosedBeforeAMessage) {
  const std::string text = Written([](std::FILE* s) {
    TerminalProgress progress(s, true);
    StderrMessages messages(s, progress);
    progress.SetRange(0, 4);
    progress.SetPosition(2);
    progress.SetPosition(4);
    messages.Show("失敗", MessageStyle::Error);
    EXPECT_EQ(messages.Show("続けますか", MessageStyle::Question), MessageAnswer::No);
    EXPECT_EQ(messages.ErrorCount(), 1);
  });
  const std::string half = "[" + std::string(20, '#') + std::string(20, '.') + "] 2/4";
  const std::string full = "[" + std::string(40, '#') + "] 4/4";
  EXPECT_EQ(text, "\r" + half + "\r" + full + "\nrimbalo-batch: 失敗\nrimbalo-batch: 続けますか\n");
}

}  // namespace
}  // namespace rimbalo
