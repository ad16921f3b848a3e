#include "app/CTovariApp.h"

// Starts the application and runs its main window.
int main(int argc, char** argv) {
  rimbalo::CTovariApp app(argc, argv);
  return app.InitInstance();
}
