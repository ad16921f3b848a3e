#include "app/CTovariApp.h"
#include "base/ExitCleanup.h"

// Starts the application and runs its main window.
int main(int argc, char** argv) {
  rimbalo::InstallExitCleanup();
  rimbalo::CTovariApp app(argc, argv);
  return app.InitInstance();
}
