#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace rimbalo {

// A helper program run as a child process: started from an argument vector (no shell),
// in a process group (Windows: a job object) of its own, so that it can be ended with
// everything it started. On Linux a small watchdog process leads the group: it ends the
// whole group when the helper ends (nothing it started lives on) and when this program
// dies, whatever kills it.
// The environment pairs that make a child keep its temporary files in `folder`.
std::vector<std::pair<std::string, std::string>> TemporaryFolderEnvironment(
    const std::filesystem::path& folder);

class ChildProcess {
 public:
  // Starts `program` (an absolute path) with `args` as argv[1..]; stdin reads /dev/null,
  // stdout and stderr are appended to `log`. The child gets this process's environment
  // with the `overrides` pairs (name, value, UTF-8) set over it. A child that exits with
  // `restartStatus` (not 0) is started again, a few times at most, as one that asks for it
  // does (Linux; on Windows the helper's own starter does it).
  // Throws std::system_error when it cannot start.
  static ChildProcess Start(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const std::filesystem::path& log,
                            const std::vector<std::pair<std::string, std::string>>& overrides = {},
                            int restartStatus = 0);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends and reaps a child that is still running, so none outlives its owner.
  ~ChildProcess();

  // Whether the child has ended; reaps it when it has, never waits for it to end (only,
  // bounded, for what it left running to die).
  bool HasEnded();
  // Ends the child's whole process group with SIGKILL, reaps the child and waits until
  // every process of the group is gone (each wait bounded).
  void Kill();
  // Waits until the child ends and returns its exit status; a child still running after
  // ten seconds is killed.
  int Wait();

 private:
#ifdef _WIN32
  ChildProcess(void* process, void* job) : process_(process), job_(job) {}
  void* process_ = nullptr;  // nullptr once ended and closed
  void* job_ = nullptr;
#else
  explicit ChildProcess(int pid) : pid_(pid) {}
  // Waits (bounded) for the reaped child's group to empty, then drops it.
  void Forget();
  int pid_ = -1;  // -1 once reaped
#endif
  int status_ = 0;
};

}  // namespace rimbalo
