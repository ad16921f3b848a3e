#pragma once
#include <ctime>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "batch/StderrMessages.h"
#include "batch/TerminalProgress.h"
#include "settings/Profile.h"
#include "shared/Shell.h"

namespace rimbalo {

// The exit codes of the command line.
enum BatchExit : int {
  kExitSuccess = 0,
  kExitRunFailed = 1,
  kExitBadUsage = 2,  // bad usage or unreadable input; nothing was written
};

// What a batch run reaches the outside world through.
// The log file that --verbose writes in the output folder.
inline constexpr char kRunLogName[] = "rimbalo-batch.log";

struct BatchEnvironment {
  Profile& profile;          // the window's stored settings
  Shell& shell;              // the desktop folder
  StderrMessages& messages;  // every message of the run
  TerminalProgress& progress;
  std::FILE* log;                                  // counts and the elapsed time
  std::ostream& out;                               // the listing, and the output folder of a run
  std::vector<std::filesystem::path> dataFolders;  // where "Org.xlsx" is looked for, in order
  std::tm now;                                     // the local time the as-of default is made from
};

// The whole command: parses `args` (without the program name), then lists the table or
// makes the workbooks. Returns the exit code.
int RunBatch(std::span<const std::string> args, BatchEnvironment& env);

}  // namespace rimbalo
