// Opens the main window (with a data file when given), the Help and the About window and
// saves a picture of each into a folder: rimbalo_screenshots <folder> [data file].
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include "app/CTovariDlg.h"
#include "help/CAboutDlg.h"
#include "help/CHelpDlg.h"
#include "res/Ids.h"
#include "tests/settings/MemoryProfile.h"
#include "widgets/ColorButton.h"
#include "widgets/ColorPopup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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

  rimbalo::CHelpDlg help(&dialog);
  help.show();
  QApplication::processEvents();
  help.grab().save(out.filePath(QStringLiteral("help.png")));
  help.hide();

  rimbalo::CAboutDlg about(&dialog);
  about.show();
  QApplication::processEvents();
  about.grab().save(out.filePath(QStringLiteral("about.png")));
  return 0;
}
