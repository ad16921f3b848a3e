/*
 * Runs the batch executable as a child process for the tests and turns its end into an exit code
 * and captured text. RunBatchCommand goes the whole way: spawn, wait, then read the two capture
 * files. StartBatchCommand and WaitForBatchCommand split that path, so a test can act while the
 * child runs. A failed spawn travels as pid -1 and comes out of the wait as exit code -1.
 */
#include "tests/batch/BatchProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace rimbalo::test {

std::filesystem::path SettingsFile(const std::filesystem::path& home) {
  return home / "config" / "Orvenhaus" / "Rimbalo.conf";
}

namespace {

int Spawn(const std::vector<std::string>& args, const std::filesystem::path& home,
          const std::filesystem::path& executable, const std::filesystem::path& out,
          const std::filesystem::path& err) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // Inherited HOME and XDG_ entries are dropped, so the child sees just the values added below
    // and no duplicates.
    if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_", 4) != 0) env.push_back(*e);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  std::vector<char*> envp;
  // These pointers borrow the strings' buffers, so env must be complete by now: a later push_back
  // could move them.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argvText{executable.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn does no PATH search and returns an error number, with 0 for success.
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started ? pid : -1;
}

}  // namespace

int StartBatchCommand(const std::vector<std::string>& args, const std::filesystem::path& home,
                      const std::filesystem::path& out, const std::filesystem::path& err) {
  return Spawn(args, home, RIMBALO_BATCH_EXE, out, err);
}

int WaitForBatchCommand(int pid) {
  // waitpid would take -1 as "any child" and 0 as "any child in this process group".
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child killed by signal 9 gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

BatchResult RunBatchCommand(const std::vector<std::string>& args, const std::filesystem::path& home,
                            const std::filesystem::path& executable) {
  const auto outFile = home / "stdout.txt";
  const auto errFile = home / "stderr.txt";
  BatchResult result;
  result.exitCode = WaitForBatchCommand(Spawn(args, home, executable, outFile, errFile));
  result.out = ReadText(outFile);
  result.err = ReadText(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return result;
}

}  // namespace rimbalo::test
