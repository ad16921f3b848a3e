// A run from the window on its own thread: the window stays usable only for stopping it.
#include <signal.h>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "generate/SpreadsheetModel.h"
#include "generate/native/NativeBackend.h"
#include "generate/pdf/WarmRenderer.h"
#include "res/Ids.h"
#include "shared/Shell.h"
#include "tests/app/DialogFixture.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/FakeShell.h"
#include "tests/support/Processes.h"
#include "tests/support/WaitingBackend.h"

namespace rimbalo {
namespace {

using namespace main_dialog;

// Controls a run disables until it ends (Close stays: it stops the run).
constexpr int kLockedDuringRun[] = {kRun,         kList,           kBrowse, kNameLeft,
                                    kNowText,     kCheckAllButton, kAbout,  kHelp,
                                    kSalesColour, kFirstMonth};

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
  test::FakeShell shell(desktop);
  d.SetBackend(&backend);
  d.SetShell(&shell);
  ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "run.csv", 8)));
  for (int row = 0; row < 8; ++row) d.Table().SetChecked(row, true);
  static_cast<QAbstractButton*>(d.Control(kOutputWorkbook))->click();
  static_cast<QAbstractButton*>(d.Control(kPerCompany))->click();
  messages.answer = MessageAnswer::Yes;
  d.show();

  d.OnOK();
  ASSERT_TRUE(d.Running());
  auto* close = static_cast<QPushButton*>(d.Control(kClose));
  EXPECT_EQ(close->text(), QStringLiteral("中止"));
  EXPECT_TRUE(close->isEnabled());
  for (int id : kLockedDuringRun) EXPECT_FALSE(d.Control(id)->isEnabled()) << id;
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
  EXPECT_EQ(messages.shown.back().text,
            "処理を中止しました\n中止までに作成したファイルは残してあります\n作成したファイル：" +
                std::to_string(files) + "件\n作成しなかったファイル：" + std::to_string(8 - files) +
                "件\n" + folder.string());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(close->text(), QStringLiteral("終了(&C)"));
  for (int id : kLockedDuringRun) EXPECT_TRUE(d.Control(id)->isEnabled()) << id;
}

// Sets an environment variable for the test's time and restores it after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// 中止 and closing the window while the offices start: every office (a stand-in found on
// the PATH that keeps writing into its profile, with a worker of its own) is gone and the
// temporary folder empty once the window is given back.
TEST_F(RunTest, StopOrCloseDuringWarmRenderingEndsTheOfficesAndLeavesNothing) {
  if (!WarmRenderer::Supported()) GTEST_SKIP() << "built without the warm renderer";
  for (bool closeWindow : {false, true}) {
    SCOPED_TRACE(closeWindow ? "closed" : "中止");
    const std::filesystem::path root =
        std::filesystem::path(dir.path().toStdString()) / (closeWindow ? "close" : "stop");
    const auto bin = root / "bin";
    const auto temp = root / "tmp";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(temp);
    test::WriteScript(bin / "soffice", R"sh(
[ "$1" = "--version" ] && { echo "LibreOffice 7.4.7.2 40(Build:2)"; exit 0; }
here=$(dirname "$0")
for a in "$@"; do case "$a" in -env:UserInstallation=file://*) p=${a#*file://};; esac; done
mkdir -p "$p/user"
(i=0; while :; do : > "$p/user/w$((i % 20))"; i=$((i+1)); done) &
echo $! >> "$here/pids"
echo $$ >> "$here/pids"
i=0; while :; do : > "$p/user/f$((i % 20))"; i=$((i+1)); done
)sh");
    ScopedVariable path("PATH", bin.string() + ":" + std::getenv("PATH"));
    ScopedVariable tmp("TMPDIR", temp.string());

    CTovariDlg& d = Open();
    PdfRendererOptions officeOnly;
    officeOnly.nativePages = false;  // the offices are what this stops
    NativeBackend backend(officeOnly);
    test::FakeShell shell(root / "Desktop");
    d.SetBackend(&backend);
    d.SetShell(&shell);
    ASSERT_TRUE(d.LoadFile(WriteDataFile(dir, "warm.csv", 4)));
    for (int row = 0; row < 4; ++row) d.Table().SetChecked(row, true);
    static_cast<QAbstractButton*>(d.Control(kOutputPdf))->click();
    static_cast<QAbstractButton*>(d.Control(kPerCompany))->click();
    messages.answer = MessageAnswer::Yes;
    d.show();
    d.OnOK();
    ASSERT_TRUE(d.Running());
    auto pids = [&] {
      std::ifstream in(bin / "pids");
      std::vector<int> list;
      for (int pid; in >> pid;) list.push_back(pid);
      return list;
    };
    ASSERT_TRUE(WaitFor([&] { return pids().size() >= 2; })) << "no office started";
    closeWindow ? (void)d.close() : d.reject();
    ASSERT_TRUE(WaitFor([&] { return !d.Running(); }));

    EXPECT_TRUE(d.isVisible());
    for (int pid : pids()) {
      EXPECT_FALSE(test::ProcessRuns(pid)) << "office " << pid << " still runs";
      kill(pid, SIGKILL);  // not left behind should the test fail
    }
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      ADD_FAILURE() << "left behind: " << entry.path();
    dialog.reset();
  }
}

}  // namespace
}  // namespace rimbalo
