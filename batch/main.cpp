#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "base/ExitCleanup.h"
#include "base/Utf8Path.h"
#include "batch/BatchRun.h"
#include "batch/DesktopShell.h"
#include "batch/StderrMessages.h"
#include "batch/TerminalProgress.h"
#include "settings/QSettingsProfile.h"
#include "settings/SettingsStore.h"
#include "shared/DataFileLookup.h"

// Runs the command line: the same settings store as the window, no display needed.
int main(int argc, char** argv) {
  rimbalo::InstallExitCleanup();
  // Arguments are taken as the bytes the shell passed, so paths need no conversion.
  std::vector<std::string> args(argv + 1, argv + argc);
  QCoreApplication app(argc, argv);
  // The window's name, so both read and write one store of settings.
  QCoreApplication::setApplicationName(QStringLiteral("Rimbalo"));
  QCoreApplication::setOrganizationName(QStringLiteral("Orvenhaus"));

  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);

  rimbalo::QSettingsProfile profile;
  rimbalo::DesktopShell shell;
  rimbalo::TerminalProgress progress(stderr, isatty(fileno(stderr)) != 0,
                                     [] { return rimbalo::TerminalColumns(fileno(stderr)); });
  rimbalo::StderrMessages messages(stderr, progress);
  // The template is looked for beside the program, then in the user's and the package's folder.
  const std::filesystem::path exeDir =
      rimbalo::PathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
  rimbalo::BatchEnvironment env{
      profile, shell, messages, progress, stderr, std::cout, rimbalo::DataFileFolders(exeDir), now};
  const int code = rimbalo::RunBatch(args, env);
  profile.Sync();
  // A run stopped by a signal has told what it kept; it ends by that signal, as expected.
  if (rimbalo::StopSignal() != 0) rimbalo::EndByStopSignal();
  return code;
}
