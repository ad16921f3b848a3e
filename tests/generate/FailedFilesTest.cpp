/*
 * Feeds failures into a FailedFiles one at a time, asks it to report what it kept, and compares
 * the errors that reach the recording. The same failures are told in two ways: a window gets one
 * summarising box, while a log, marked by listsEveryFailure, gets the errors themselves, grouped
 * once several share a cause. The messages go into each Add as well as into the closing
 * ReportKept, so the expectations are made after both.
 */
#include "generate/FailedFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/RecordingMessages.h"

namespace rimbalo {
namespace {

using test::RecordingMessages;

// Fails `count` documents named 1.pdf, 2.pdf, … into `messages`, then ends the run.
void FailDocuments(RecordingMessages& messages, int count) {
  FailedFiles failed;
  for (int i = 1; i <= count; ++i)
    failed.Add(messages, "/out/" + std::to_string(i) + ".pdf", "error " + std::to_string(i));
  failed.ReportKept(messages);
  // Reporting does not reset the counter: Count still gives the full number after ReportKept.
  EXPECT_EQ(failed.Count(), count);
}

TEST(FailedFiles, AWindowGetsOneBoxNamingTheFirstFilesAndTheCount) {
  RecordingMessages messages;
  FailDocuments(messages, 7);
  ASSERT_EQ(messages.Errors().size(), 1u);
  const std::string box = messages.Errors().front();
  EXPECT_NE(box.find("全7件"), std::string::npos) << box;
  for (const char* named : {"1.pdf", "5.pdf"}) EXPECT_NE(box.find(named), std::string::npos);
  EXPECT_EQ(box.find("6.pdf"), std::string::npos) << "only the first five are named";
  EXPECT_NE(box.find("ほか2件"), std::string::npos) << box;
  EXPECT_NE(box.find("error 1"), std::string::npos) << "the first error is told";
}

TEST(FailedFiles, OneFailureIsToldAsItIsAndALogGetsALinePerFile) {
  RecordingMessages window;
  FailDocuments(window, 1);
  EXPECT_EQ(window.Errors(), std::vector<std::string>{"error 1"});

  RecordingMessages log;
  log.listsEveryFailure = true;
  FailDocuments(log, 3);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"error 1", "error 2", "error 3"}));
}

TEST(FailedFiles, ALogHearsACauseOnceAndThenTheDocumentsItFailedWithTheirCount) {
  RecordingMessages log;
  log.listsEveryFailure = true;
  FailedFiles failed;
  const std::string full = "一時フォルダの空き容量が足りない";
  for (int i = 1; i <= 8; ++i) {
    const std::string file = "/out/" + std::to_string(i) + ".pdf";
    failed.Add(log, file, file + "\n" + full, full);
    // The different cause arrives in the middle of the run. It is told in its own right as the
    // second error, and the files after it still join the group of 1.pdf: 8 files less the one
    // told in full make 7, of which 5 are named and 2 counted.
    if (i == 4) failed.Add(log, "/out/other.pdf", "/out/other.pdf\nother", "other");
  }
  failed.ReportKept(log);
  EXPECT_EQ(failed.Count(), 9);
  ASSERT_EQ(log.Errors().size(), 3u) << ::testing::PrintToString(log.Errors());
  EXPECT_EQ(log.Errors()[0], "/out/1.pdf\n" + full);
  EXPECT_EQ(log.Errors()[1], "/out/other.pdf\nother");
  const std::string rest = log.Errors()[2];
  EXPECT_NE(rest.find("「1.pdf」と同じ理由"), std::string::npos) << rest;
  EXPECT_NE(rest.find("全7件"), std::string::npos) << rest;
  EXPECT_NE(rest.find("2.pdf"), std::string::npos) << rest;
  EXPECT_NE(rest.find("ほか2件"), std::string::npos) << rest;
  EXPECT_EQ(rest.find(full), std::string::npos) << "the cause is not said again";
}

}  // namespace
}  // namespace rimbalo
