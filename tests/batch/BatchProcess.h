#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace rimbalo::test {

// What one run of the command line left behind.
struct BatchResult {
  int exitCode = -1;
  std::string out;  // stdout
  std::string err;  // stderr
};

// Runs rimbalo-batch (the build's, or `executable`) with `args`, HOME and XDG_CONFIG_HOME
// pointed at `home`, stdout and stderr caught in files there; no shell is involved.
BatchResult RunBatchCommand(const std::vector<std::string>& args, const std::filesystem::path& home,
                            const std::filesystem::path& executable = RIMBALO_BATCH_EXE);

// Starts rimbalo-batch as RunBatchCommand does, without waiting: stdout goes to `out` (a
// file, or a device such as /dev/full), stderr to `err`. Returns its pid, or -1.
int StartBatchCommand(const std::vector<std::string>& args, const std::filesystem::path& home,
                      const std::filesystem::path& out, const std::filesystem::path& err);
// Waits for a started command: its exit code, or 128 + the signal that ended it.
int WaitForBatchCommand(int pid);

// The settings file the window and the command line share under `home`.
std::filesystem::path SettingsFile(const std::filesystem::path& home);

}  // namespace rimbalo::test
