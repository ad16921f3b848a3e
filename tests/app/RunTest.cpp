// A run from the window on its own thread: the window stays usable only for stopping it.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "generate/Shell.h"
#include "generate/SpreadsheetModel.h"
#include "tests/app/DialogFixture.h"
#include "tests/support/WaitingBackend.h"

namespace rimbalo {
namespace {

class TempDesktop : public Shell {
 public:
  explicit TempDesktop(std::filesystem::path path) : path_(std::move(path)) {}
  std::optional<std::filesystem::path> DesktopPath() override { return path_; }
  bool OpenFolder(const std::filesystem::path&) override { return true; }

 private:
  std::filesystem::path path_;
};

using RunTest = DialogFixture;

// Lets the window handle events until `done` or 20 s have passed.
template <typename Done>
bool WaitFor(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST_F(RunTest, StopDuringARunKeepsWhatWasMadeAndGivesTheWindowBack) {
  CTovariDlg& d = Open();
  const std::filesystem::path desktop = std::filesystem::path(dir.path().toStdString()) / "Desktop";
  test::WaitingBackend backend([] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
  TempDesktop shell(desktop);
  d.SetBackend(&backend);
  d.SetShell(&shell);
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "run.csv", 8)));
  for (int row = 0; row < 8; ++row) d.Table().SetChecked(row, true);
  static_cast<QAbstractButton*>(d.Control(1007))->click();  // workbooks only
  static_cast<QAbstractButton*>(d.Control(1010))->click();  // one per company
  messages.answer = MessageAnswer::Yes;
  d.show();

  d.OnOK();
  ASSERT_TRUE(d.Running());
  auto* close = static_cast<QPushButton*>(d.Control(2));
  EXPECT_EQ(close->text(), QStringLiteral("中止"));
  EXPECT_TRUE(close->isEnabled());
  for (int id : {1, 1000, 1002, 1003, 1006, 1013, 1016, 1017, 1021, 1023})
    EXPECT_FALSE(d.Control(id)->isEnabled()) << id;
  // A drop during the run leaves the table the job reads alone.
  d.HandleDrop({QUrl::fromLocalFile(WriteDataFile(dir, "other.csv", 2))});
  EXPECT_EQ(d.Table().RowCount(), 8);

  const std::filesystem::path folder = desktop / std::filesystem::u8path("新規フォルダ");
  auto made = [&] {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      (void)entry;
      ++count;
    }
    return count;
  };
  ASSERT_TRUE(WaitFor([&] { return made() >= 1; }));  // the window stayed live meanwhile
  d.reject();                                         // 中止
  EXPECT_EQ(close->text(), QStringLiteral("中止中..."));
  EXPECT_TRUE(d.isVisible());
  ASSERT_TRUE(WaitFor([&] { return !d.Running(); }));

  const int files = made();
  EXPECT_GE(files, 1);
  EXPECT_LT(files, 8);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back(),
            "処理を中止しました\n中止までに作成したファイルは残してあります\n作成したファイル：" +
                std::to_string(files) + "件\n作成しなかったファイル：" + std::to_string(8 - files) +
                "件\n" + folder.string());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(close->text(), QStringLiteral("終了(&C)"));
  for (int id : {1, 1000, 1002, 1003, 1006, 1013, 1016, 1017, 1021, 1023})
    EXPECT_TRUE(d.Control(id)->isEnabled()) << id;
}

}  // namespace
}  // namespace rimbalo
