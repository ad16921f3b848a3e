/*
 * Checks how program arguments become local file URLs and what the window does with them. The
 * first test converts lists without a window; the other two open one through the fixture, hand the
 * converted list to OpenCommandLine and read the outcome from the table, the path box and the
 * recorded messages.
 */
#include "app/CommandLineFiles.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/app/DialogFixture.h"

namespace rimbalo {
namespace {

TEST(CommandLineFiles, EveryArgumentIsALocalFileName) {
  const QDir cwd(QStringLiteral("/work/月次"));
  // The program's own name yields no URL. In "/abs/a#1 100%.csv" the # and % must survive, though
  // URL syntax gives both a meaning; "../up.txt" seen from /work/月次 becomes /work/up.txt.
  const QList<QUrl> files =
      CommandLineFiles({"Rimbalo", "data.csv", "/abs/a#1 100%.csv", "../up.txt"}, cwd);
  QStringList paths;
  for (const QUrl& url : files) {
    EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    paths.append(url.toLocalFile());
  }
  EXPECT_EQ(paths, (QStringList{"/work/月次/data.csv", "/abs/a#1 100%.csv", "/work/up.txt"}));
  EXPECT_TRUE(CommandLineFiles({"Rimbalo"}, cwd).isEmpty());
}

class CommandLineOpen : public DialogFixture {};

TEST_F(CommandLineOpen, AFileNamedOnTheCommandLineLoadsAsADrop) {
  CTovariDlg& d = Open();
  WriteDataFile(dir, "売上 #2.csv", 3);
  const QDir cwd(dir.path());
  // A folder before the file is passed over, as in a drop.
  d.OpenCommandLine(CommandLineFiles({"Rimbalo", ".", "売上 #2.csv"}, cwd));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(d.Table().RowCount(), 3);
  EXPECT_EQ(static_cast<QLineEdit*>(d.Control(main_dialog::kPathBox))->text(),
            cwd.filePath("売上 #2.csv"));
}

TEST_F(CommandLineOpen, AFolderAloneIsToldOverTheWindowOnceItIsShown) {
  CTovariDlg& d = Open();
  d.OpenCommandLine(CommandLineFiles({"Rimbalo", dir.path()}, QDir(dir.path())));
  // Not before the window is there, where the box would stand alone at the screen's corner.
  EXPECT_TRUE(messages.shown.empty());
  d.show();
  // Stops at the first message and gives up after five turns, so a missing box fails the next
  // check instead of hanging.
  for (int i = 0; i < 5 && messages.shown.empty(); ++i) QApplication::processEvents();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, FormatString(msg::kDataIsFolder, {dir.path().toStdString()}));
  d.hide();
}

}  // namespace
}  // namespace rimbalo
