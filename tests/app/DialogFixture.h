#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/CTovariDlg.h"
#include "tests/app/TestData.h"
#include "tests/settings/MemoryProfile.h"
#include "tests/support/RecordingMessages.h"

namespace rimbalo {

// A main window over an in-memory profile that names no existing data file, so the list
// starts empty, with its messages recorded.
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    profile.WriteText("Path", QDir(dir.path()).filePath("none.csv").toStdString());
  }
  // Opens the window (after the test has prepared the profile).
  CTovariDlg& Open() {
    profile.writeOrder.clear();
    dialog = std::make_unique<CTovariDlg>(profile, &messages);
    return *dialog;
  }

  QTemporaryDir dir;
  MemoryProfile profile;
  test::RecordingMessages messages{MessageAnswer::No};
  std::unique_ptr<CTovariDlg> dialog;
};

}  // namespace rimbalo
