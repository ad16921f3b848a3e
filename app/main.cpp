#include <cstdio>
#include <string>
#include <vector>

#include "app/CTovariApp.h"
#include "base/ExitCleanup.h"
#include "shared/ProgramVersion.h"

// Starts the application and runs its main window. The version is told before any window
// system is reached, so it answers without a display too.
int main(int argc, char** argv) {
  if (rimbalo::AsksForVersion(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(rimbalo::VersionLine("Rimbalo").c_str(), stdout);
    return 0;
  }
  rimbalo::InstallExitCleanup();
  rimbalo::CTovariApp app(argc, argv);
  return app.InitInstance();
}
