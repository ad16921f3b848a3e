#include "app/CTovariApp.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include "app/CTovariDlg.h"
#include "generate/com/ComInit.h"
#include "settings/QSettingsProfile.h"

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
}

int CTovariApp::InitInstance() {
  // The spreadsheet application, where there is one, is driven from this thread.
  EnsureComInitialised();
  QSettingsProfile profile;
  CTovariDlg dialog(profile);
  dialog.exec();
  return 0;
}

}  // namespace rimbalo
