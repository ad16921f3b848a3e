#include "app/CTovariApp.h"

#include <QFileInfo>

#include "app/CTovariDlg.h"
#include "app/QSettingsProfile.h"

namespace rimbalo {

CTovariApp::CTovariApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The settings and the message-box captions carry the executable's base name.
  setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
  setOrganizationName(QStringLiteral("Orvenhaus"));
}

int CTovariApp::InitInstance() {
  QSettingsProfile profile;
  CTovariDlg dialog(profile);
  dialog.exec();
  return 0;
}

}  // namespace rimbalo
