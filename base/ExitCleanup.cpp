#include "base/ExitCleanup.h"

#ifdef _WIN32

namespace rimbalo {

void InstallExitCleanup() {}
void TrackChildGroup(int) {}
void ForgetChildGroup(int) {}
int TrackPath(const std::filesystem::path&) {
  return -1;
}
void ForgetPath(int) {}
void RunExitCleanupForTest() {}

}  // namespace rimbalo

#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace rimbalo {
namespace {

// Fixed slots, so the handler reads them without locks or allocation.
constexpr int kGroupSlots = 64;
constexpr int kPathSlots = 32;
constexpr size_t kPathBytes = 4096;

std::atomic<int> groups[kGroupSlots];  // 0 when free

enum PathState : int { kFree = 0, kWriting = 1, kReady = 2 };
std::atomic<int> pathStates[kPathSlots];
char paths[kPathSlots][kPathBytes];
// Set once the program is ending: a path tracked after the cleanup went is removed by the
// thread that tracks it.
std::atomic<bool> ending{false};

// Removes `path` with everything in it by running rm, which only needs calls that are safe
// in a signal handler (fork, execve, waitpid).
void RemoveTree(const char* path) {
  // A plain file goes at once: other threads keep working while a child would run.
  if (unlink(path) == 0 || errno == ENOENT) return;
  const pid_t pid = fork();
  if (pid == 0) {
    const char* argv[] = {"rm", "-rf", "--", path, nullptr};
    const char* envp[] = {nullptr};
    execve("/bin/rm", const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    _exit(127);
  }
  if (pid < 0) {
    unlink(path);  // a plain file still goes
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Kills the tracked groups, then removes the tracked paths: the children must be gone
// first, or they write into a folder again after it was removed.
void CleanUp() {
  ending.store(true);
  for (auto& group : groups) {
    const int g = group.load();
    if (g > 0) kill(-g, SIGKILL);
  }
  for (int i = 0; i < kPathSlots; ++i) {
    if (pathStates[i].load() == kReady) RemoveTree(paths[i]);
  }
}

extern "C" void OnEndingSignal(int signal) {
  const int saved = errno;
  CleanUp();
  // Ended by the same signal, as the caller expects (exit status, shell messages).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  errno = saved;
  raise(signal);
}

}  // namespace

void InstallExitCleanup() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  // One cleanup at a time: the other ending signals wait while it runs.
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started to ignore it (nohup): keep that
    sigaction(s, &action, nullptr);
  }
}

void TrackChildGroup(int group) {
  if (group <= 0) return;
  for (auto& slot : groups) {
    int expected = 0;
    if (slot.compare_exchange_strong(expected, group)) return;
  }
}

void ForgetChildGroup(int group) {
  if (group <= 0) return;
  for (auto& slot : groups) {
    int expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

int TrackPath(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.size() >= kPathBytes) return -1;
  for (int i = 0; i < kPathSlots; ++i) {
    int expected = kFree;
    if (!pathStates[i].compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(paths[i], text.c_str(), text.size() + 1);
    pathStates[i].store(kReady);
    if (ending.load()) {
      // The cleanup has run on another thread and the program is about to end: what this
      // thread just made must not outlive it.
      RemoveTree(paths[i]);
      for (;;) pause();
    }
    return i;
  }
  return -1;
}

void ForgetPath(int ticket) {
  if (ticket < 0 || ticket >= kPathSlots) return;
  pathStates[ticket].store(kFree);
}

void RunExitCleanupForTest() {
  CleanUp();
}

}  // namespace rimbalo

#endif  // _WIN32
