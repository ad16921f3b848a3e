#include "app/CTovariApp.h"

#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QToolTip>

#include "app/CTovariDlg.h"
#include "app/CommandLineFiles.h"
#include "base/ComInit.h"
#include "dialog/DialogTemplate.h"
#include "settings/QSettingsProfile.h"
#include "widgets/DialogBuilder.h"

namespace rimbalo {

CTovariApp::CTovariApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The settings and the message-box captions carry the executable's base name.
  setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
  setOrganizationName(QStringLiteral("Orvenhaus"));
  // The window speaks Japanese whatever the system's language, so Qt's own texts do too.
  if (qtTranslator_.load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&qtTranslator_);
  }
  UseJapaneseFont();
}

void CTovariApp::UseJapaneseFont() {
  // One face for every window, box, menu and tip: the main window's Japanese one. A font
  // made for Japanese keeps kanji in their Japanese forms where the system would pick a
  // Chinese face for them, and the Japanese locale guides the choice of any fallback.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  QFont font = DialogBuilder::DialogFont(MainDialogTemplate());
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  QToolTip::setFont(font);
}

int CTovariApp::InitInstance() {
  // The spreadsheet application, where there is one, is driven from this thread.
  EnsureComInitialised();
  QSettingsProfile profile;
  CTovariDlg dialog(profile);
  // A file handed over by the desktop ("open with", the menu entry) loads as a drop does.
  dialog.OpenCommandLine(CommandLineFiles(arguments()));
  dialog.exec();
  return 0;
}

}  // namespace rimbalo
