#pragma once
#include <windows.h>

#include <string>

#include "shared/Messages.h"
#include "shared/Shell.h"

namespace rimbalo::win32 {

// Message boxes owned by a window, captioned with the application's name.
class BoxMessages : public Messages {
 public:
  BoxMessages(HWND owner, std::wstring caption) : owner_(owner), caption_(std::move(caption)) {}
  MessageAnswer Show(const std::string& text, MessageStyle style) override;

 private:
  HWND owner_;
  std::wstring caption_;
};

// The desktop folder from the shell, and folders opened in Explorer through the shell.
class ExplorerShell : public Shell {
 public:
  std::optional<std::filesystem::path> DesktopPath() override;
  bool OpenFolder(const std::filesystem::path& folder) override;
};

// The folder of the running executable.
std::filesystem::path ExecutableDir();

// The executable's file name without its extension: the application's name, which
// captions message boxes and names the registry key of the settings.
std::wstring ExecutableBaseName();

// The application name of the settings in the registry, by one rule for the window and the
// command line.
std::wstring SettingsName();

}  // namespace rimbalo::win32
