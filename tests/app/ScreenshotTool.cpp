// Opens the main window (with a data file when given), the Help and the About window and
// saves a picture of each, and of the first company's preview, into a folder:
// rimbalo_screenshots <folder> [data file] [--run].
// With --run it also starts a run of the checked companies (workbook and PDF, through
// LibreOffice, into a temporary desktop) and takes the window 6 s into it, then stops it.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <thread>

#include "app/CTovariApp.h"
#include "app/CTovariDlg.h"
#include "app/QtPreviewWindow.h"
#include "help/CAboutDlg.h"
#include "help/CHelpDlg.h"
#include "res/Ids.h"
#include "tests/settings/MemoryProfile.h"
#include "widgets/ColorButton.h"
#include "widgets/ColorPopup.h"

namespace {

// Answers every question Yes and shows nothing.
class YesMessages : public rimbalo::Messages {
 public:
  rimbalo::MessageAnswer Show(const std::string&, rimbalo::MessageStyle style) override {
    return style == rimbalo::MessageStyle::Question ? rimbalo::MessageAnswer::Yes
                                                    : rimbalo::MessageAnswer::Ok;
  }
};

// A desktop in a temporary folder.
class TempDesktop : public rimbalo::Shell {
 public:
  std::optional<std::filesystem::path> DesktopPath() override {
    return std::filesystem::path(dir_.path().toStdString());
  }
  bool OpenFolder(const std::filesystem::path&) override { return true; }

 private:
  QTemporaryDir dir_;
};

// Lets the window work for `ms` milliseconds.
void Wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Takes the main window during a run, then stops the run and waits for it.
void TakeRun(const QDir& out, rimbalo::MemoryProfile& profile) {
  YesMessages yes;
  TempDesktop desktop;
  rimbalo::CTovariDlg dialog(profile, &yes);
  dialog.SetShell(&desktop);
  dialog.show();
  dialog.RunCommand(rimbalo::list_menu::kCheckAll);
  static_cast<QAbstractButton*>(dialog.Control(rimbalo::main_dialog::kPerCompany))->click();
  dialog.OnOK();
  Wait(6000);
  dialog.grab().save(out.filePath(QStringLiteral("run-in-progress.png")));
  dialog.reject();
  while (dialog.Running()) Wait(50);
}

}  // namespace

int main(int argc, char** argv) {
  rimbalo::CTovariApp app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rimbalo"));
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  rimbalo::MemoryProfile profile;
  if (argc > 2) profile.WriteText("Path", argv[2]);
  profile.WriteInt("Max", 3);
  profile.WriteBytes("OnOff", {1, 0, 1});

  rimbalo::CTovariDlg dialog(profile);
  dialog.show();
  QApplication::processEvents();
  dialog.grab().save(out.filePath(QStringLiteral("main-window.png")));

  auto* colour =
      static_cast<rimbalo::ColorButton*>(dialog.Control(rimbalo::main_dialog::kSalesColour));
  colour->OpenPalette();
  QApplication::processEvents();
  if (auto* popup = dialog.findChild<rimbalo::ColorPopup*>()) {
    popup->grab().save(out.filePath(QStringLiteral("palette.png")));
    popup->close();
  }

  // The preview of the first company, beside the window.
  dialog.Core().OpenPreview(0);
  QApplication::processEvents();
  if (dialog.Preview().isVisible()) {
    dialog.Preview().resize(900, 720);
    QApplication::processEvents();
    dialog.Preview().grab().save(out.filePath(QStringLiteral("preview.png")));
    dialog.Preview().Close();
  }

  rimbalo::CHelpDlg help(&dialog);
  help.show();
  QApplication::processEvents();
  help.grab().save(out.filePath(QStringLiteral("help.png")));
  help.hide();

  rimbalo::CAboutDlg about(&dialog);
  about.show();
  QApplication::processEvents();
  about.grab().save(out.filePath(QStringLiteral("about.png")));
  about.hide();

  if (argc > 3 && std::strcmp(argv[3], "--run") == 0) TakeRun(out, profile);
  return 0;
}
