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
EndingSignalsHeld::EndingSignalsHeld() {}
EndingSignalsHeld::~EndingSignalsHeld() {}
void RunExitCleanupForTest() {}

}  // namespace rimbalo

#else
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace rimbalo {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Slots come in blocks chained by `next`: the handler walks them without locks or
// allocation, while a thread that finds every slot taken adds a block (outside the handler)
// rather than leave something untracked. Blocks are never freed.
constexpr int kGroupSlots = 64;
constexpr int kPathSlots = 32;
constexpr size_t kPathBytes = 4096;

struct GroupBlock {
  std::atomic<int> groups[kGroupSlots];  // 0 when free
  std::atomic<GroupBlock*> next{nullptr};
};

// kRemoving: the cleanup is reading the slot, which must not be freed and refilled meanwhile.
enum PathState : int { kFree = 0, kWriting = 1, kReady = 2, kRemoving = 3 };
struct PathBlock {
  std::atomic<int> states[kPathSlots];
  char paths[kPathSlots][kPathBytes];
  std::atomic<PathBlock*> next{nullptr};
};
static_assert(std::atomic<PathBlock*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler reads the slots with plain atomic loads");

GroupBlock firstGroups;
PathBlock firstPaths;
// Set once the program is ending: a path tracked after the cleanup went is removed by the
// thread that tracks it.
std::atomic<bool> ending{false};

// The block after `block`, added when there is none yet. Never called from the handler.
template <typename Block>
Block& NextBlock(Block& block) {
  Block* next = block.next.load();
  if (next) return *next;
  auto* fresh = new Block();
  if (block.next.compare_exchange_strong(next, fresh)) return *fresh;
  delete fresh;  // another thread added one first
  return *next;
}

// The path block holding slot `ticket`, or null when there is none.
PathBlock* PathBlockOf(int ticket) {
  PathBlock* block = &firstPaths;
  for (int i = ticket / kPathSlots; block && i > 0; --i) block = block->next.load();
  return block;
}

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
  for (GroupBlock* block = &firstGroups; block; block = block->next.load()) {
    for (auto& group : block->groups) {
      const int g = group.load();
      if (g > 0) kill(-g, SIGKILL);
    }
  }
  for (PathBlock* block = &firstPaths; block; block = block->next.load()) {
    for (int i = 0; i < kPathSlots; ++i) {
      int expected = kReady;
      if (!block->states[i].compare_exchange_strong(expected, kRemoving)) continue;
      RemoveTree(block->paths[i]);
      block->states[i].store(kReady);
    }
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
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kEndingSignals) {
    struct sigaction old {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started to ignore it (nohup): keep that
    sigaction(s, &action, nullptr);
  }
}

void TrackChildGroup(int group) {
  if (group <= 0) return;
  for (GroupBlock* block = &firstGroups;; block = &NextBlock(*block)) {
    for (auto& slot : block->groups) {
      int expected = 0;
      if (slot.compare_exchange_strong(expected, group)) return;
    }
  }
}

void ForgetChildGroup(int group) {
  if (group <= 0) return;
  for (GroupBlock* block = &firstGroups; block; block = block->next.load()) {
    for (auto& slot : block->groups) {
      int expected = group;
      if (slot.compare_exchange_strong(expected, 0)) return;
    }
  }
}

int TrackPath(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.size() >= kPathBytes) return -1;
  int first = 0;  // the ticket of the block's first slot
  for (PathBlock* block = &firstPaths;; block = &NextBlock(*block), first += kPathSlots) {
    for (int i = 0; i < kPathSlots; ++i) {
      int expected = kFree;
      if (!block->states[i].compare_exchange_strong(expected, kWriting)) continue;
      std::memcpy(block->paths[i], text.c_str(), text.size() + 1);
      block->states[i].store(kReady);
      if (ending.load()) {
        // The cleanup has run on another thread and the program is about to end: what this
        // thread just made must not outlive it.
        RemoveTree(block->paths[i]);
        for (;;) pause();
      }
      return first + i;
    }
  }
}

void ForgetPath(int ticket) {
  PathBlock* block = ticket < 0 ? nullptr : PathBlockOf(ticket);
  if (!block) return;
  std::atomic<int>& state = block->states[ticket % kPathSlots];
  // While another thread's cleanup reads the path, wait: the program ends meanwhile.
  for (;;) {
    int expected = kReady;
    if (state.compare_exchange_strong(expected, kFree) || expected != kRemoving) return;
    sched_yield();
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int s : kEndingSignals) sigaddset(&ending, s);
  if (pthread_sigmask(SIG_BLOCK, &ending, &before) != 0) return;
  // Only what was not blocked already is unblocked again, so these can nest.
  for (unsigned i = 0; i < std::size(kEndingSignals); ++i)
    if (!sigismember(&before, kEndingSignals[i])) released_ |= 1u << i;
}

EndingSignalsHeld::~EndingSignalsHeld() {
  const int saved = errno;
  sigset_t release;
  sigemptyset(&release);
  for (unsigned i = 0; i < std::size(kEndingSignals); ++i)
    if (released_ & (1u << i)) sigaddset(&release, kEndingSignals[i]);
  // A signal that came meanwhile is handled here, with the new path already tracked.
  pthread_sigmask(SIG_UNBLOCK, &release, nullptr);
  errno = saved;
}

void RunExitCleanupForTest() {
  CleanUp();
}

}  // namespace rimbalo

#endif  // _WIN32
