#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rimbalo {

// A helper program run as a child process: started from an argument vector (no shell),
// in a process group of its own so that it can be ended with everything it started.
class ChildProcess {
 public:
  // Starts `program` (an absolute path) with `args` as argv[1..]; stdin reads /dev/null,
  // stdout and stderr are appended to `log`. Throws std::system_error when it cannot start.
  static ChildProcess Start(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const std::filesystem::path& log);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends and reaps a child that is still running, so none outlives its owner.
  ~ChildProcess();

  // Whether the child has ended; reaps it when it has, never waits.
  bool HasEnded();
  // Ends the child's whole process group with SIGKILL and reaps the child.
  void Kill();
  // Waits until the child ends and returns its exit status (as waitpid gives it).
  int Wait();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;  // -1 once reaped
  int status_ = 0;
};

}  // namespace rimbalo
