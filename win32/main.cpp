/*
 * Builds the settings profile and the executable's folder into one services object, moves that
 * into the main window, and exits with code 0 once RunModal returns.
 */
#include <windows.h>

#include <commctrl.h>

#include <utility>
#include "base/ComInit.h"

#include "settings/RegistryProfile.h"
#include "win32/Services.h"
#include "win32/Win32MainWindow.h"

// Starts the program: common controls, the registry section, the main dialog, modally.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  rimbalo::EnsureComInitialised();
  rimbalo::RegistryProfile profile(rimbalo::win32::SettingsName());
  // The services object is built from the profile, so the profile comes first.
  rimbalo::win32::Win32MainWindowServices services(profile);
  services.executableDir = rimbalo::win32::ExecutableDir();
  rimbalo::win32::Win32MainWindow window(std::move(services));
  window.RunModal(instance);
  return 0;
}
