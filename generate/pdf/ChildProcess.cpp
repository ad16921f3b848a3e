#include "generate/pdf/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <utility>

extern char** environ;

namespace rimbalo {
namespace {

// Throws std::system_error for a posix_spawn* result that is not 0.
void Check(int result, const char* what) {
  if (result != 0) throw std::system_error(result, std::generic_category(), what);
}

// Owns the attribute and file-action objects of one posix_spawn call.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    Check(posix_spawnattr_init(&attr), "posix_spawnattr_init");
    if (int r = posix_spawn_file_actions_init(&actions); r != 0) {
      posix_spawnattr_destroy(&attr);
      Check(r, "posix_spawn_file_actions_init");
    }
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

ChildProcess ChildProcess::Start(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const std::filesystem::path& log) {
  SpawnSetup setup;
  // Own process group: a time-out kill reaches the office suite's worker process too.
  Check(posix_spawnattr_setpgroup(&setup.attr, 0), "posix_spawnattr_setpgroup");
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  Check(posix_spawnattr_setsigmask(&setup.attr, &none), "posix_spawnattr_setsigmask");
  Check(posix_spawnattr_setsigdefault(&setup.attr, &defaults), "posix_spawnattr_setsigdefault");
  Check(posix_spawnattr_setflags(
            &setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
        "posix_spawnattr_setflags");
  Check(posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0),
        "posix_spawn_file_actions_addopen");
  Check(posix_spawn_file_actions_addopen(&setup.actions, 1, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600),
        "posix_spawn_file_actions_addopen");
  Check(posix_spawn_file_actions_adddup2(&setup.actions, 1, 2), "posix_spawn_file_actions_adddup2");

  std::vector<char*> argv;
  std::string name = program.string();
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  Check(posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ),
        "posix_spawn");
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  Kill();
}

bool ChildProcess::HasEnded() {
  if (pid_ < 0) return true;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return false;
  if (r < 0 && errno == EINTR) return false;
  // Reaped, or no longer our child (ECHILD): either way it has ended.
  status_ = status;
  pid_ = -1;
  return true;
}

void ChildProcess::Kill() {
  if (pid_ < 0) return;
  // The group id is the child's pid, and stays ours until the child is reaped.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  Wait();
}

int ChildProcess::Wait() {
  if (pid_ < 0) return status_;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  status_ = r < 0 ? 0 : status;
  pid_ = -1;
  return status_;
}

}  // namespace rimbalo
