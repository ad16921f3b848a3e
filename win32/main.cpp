#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include "base/ComInit.h"

#include "settings/RegistryProfile.h"
#include "shared/ProgramVersion.h"
#include "win32/CommandLine.h"
#include "win32/Services.h"
#include "win32/Win32MainWindow.h"

// Starts the program: common controls, the registry section, the main dialog, modally,
// with the file the command line names ("Open with") loaded over the stored one.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::vector<std::string> args = rimbalo::win32::CommandLineArguments(GetCommandLineW());
  if (rimbalo::AsksForVersion(args)) {
    rimbalo::win32::WriteToStarter(rimbalo::VersionLine("Rimbalo"));
    return 0;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  rimbalo::EnsureComInitialised();
  rimbalo::RegistryProfile profile(rimbalo::win32::SettingsName());
  rimbalo::win32::Win32MainWindowServices services(profile);
  services.executableDir = rimbalo::win32::ExecutableDir();
  std::error_code error;
  services.commandLineFiles =
      rimbalo::win32::CommandLineFiles(args, std::filesystem::current_path(error));
  rimbalo::win32::Win32MainWindow window(std::move(services));
  window.RunModal(instance);
  return 0;
}
