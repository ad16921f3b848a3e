#include "app/CTovariApp.h"

#include <QFileInfo>

#include "app/CTovariDlg.h"
#include "app/QSettingsProfile.h"
#include "generate/com/ComInit.h"

namespace rimbalo {

CTovariApp::CTovariApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The settings and the message-box captions carry the executable's base name.
  setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
  setOrganizationName(QStringLiteral("Orvenhaus"));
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
