#include <windows.h>

#include <io.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "base/ComInit.h"
#include "base/WideText.h"
#include "batch/BatchRun.h"
#include "batch/StderrMessages.h"
#include "batch/TerminalProgress.h"
#include "generate/com/InstanceProcess.h"
#include "settings/RegistryProfile.h"
#include "win32/Services.h"

namespace {

// The desktop folder for the output; a command line opens no Explorer window.
class DesktopOnlyShell : public rimbalo::Shell {
 public:
  std::optional<std::filesystem::path> DesktopPath() override { return desktop_.DesktopPath(); }
  bool OpenFolder(const std::filesystem::path&) override { return false; }

 private:
  rimbalo::win32::ExplorerShell desktop_;
};

}  // namespace

// Runs the command line with the window's settings: the same registry section.
int wmain(int argc, wchar_t** argv) {
  // Arguments and messages are UTF-8 inside; the console shows them as such.
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(rimbalo::Utf8FromWide(argv[i]));
  rimbalo::EnsureComInitialised();
  // Ctrl+C or a closed console must not leave a run's spreadsheet application behind.
  rimbalo::com::EndInstancesOnConsoleEvents();

  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_s(&now, &t);

  // The window's rule, so both read and write one store of settings.
  rimbalo::RegistryProfile profile(rimbalo::win32::SettingsName());
  DesktopOnlyShell shell;
  rimbalo::TerminalProgress progress(stderr, _isatty(_fileno(stderr)) != 0,
                                     [] { return rimbalo::TerminalColumns(_fileno(stderr)); });
  rimbalo::StderrMessages messages(stderr, progress);
  rimbalo::BatchEnvironment env{
      profile, shell, messages, progress, stderr, std::cout, {rimbalo::win32::ExecutableDir()},
      now};
  return rimbalo::RunBatch(args, env);
}
