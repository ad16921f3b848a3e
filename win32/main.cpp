#include <windows.h>

#include <commctrl.h>

#include "generate/com/ComInit.h"
#include <utility>

#include "win32/MainDialog.h"
#include "win32/RegistryProfile.h"
#include "win32/Services.h"

// Starts the program: common controls, the registry section, the main dialog, modally.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  rimbalo::EnsureComInitialised();
  rimbalo::win32::RegistryProfile profile(rimbalo::win32::ExecutableBaseName());
  rimbalo::win32::MainDialogServices services{profile};
  services.executableDir = rimbalo::win32::ExecutableDir();
  rimbalo::win32::MainDialog dialog(std::move(services));
  dialog.RunModal(instance);
  return 0;
}
