#include "base/ExitCleanup.h"

#ifdef _WIN32
#include <cstdlib>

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
void ArmGentleStop(int) {}
void DisarmGentleStop() {}
int StopSignal() {
  return 0;
}
void EndByStopSignal() {
  std::abort();
}

}  // namespace rimbalo

#else
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/DirectoryEntry.h"
#include "base/ProcessGroups.h"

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

// Removes `name` in folder `at` with everything in it, with system calls alone: no fork
// (another thread may hold the allocator's lock that fork takes) and no allocation.
void RemoveAt(int at, const char* name, int depth) {
  if (unlinkat(at, name, 0) == 0 || errno == ENOENT) return;
  if (errno != EISDIR && errno != EPERM) return;
  const int folder =
      depth < 48 ? openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (folder >= 0) {
    // Read again from the start after each pass: entries removed while reading may hide
    // others from the same pass.
    for (int pass = 0; pass < 4; ++pass) {
      bool removedAny = false;
      alignas(8) char buffer[2048];
      long got;
      lseek(folder, 0, SEEK_SET);
      while ((got = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
        for (long offset = 0; offset < got;) {
          const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + offset);
          offset += entry->length;
          const char* n = entry->name;
          if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
          RemoveAt(folder, n, depth + 1);
          removedAny = true;
        }
      }
      if (!removedAny) break;
    }
    close(folder);
  }
  unlinkat(at, name, AT_REMOVEDIR);
}

// Removes `path` with everything in it; safe in a signal handler.
void RemoveTree(const char* path) {
  RemoveAt(AT_FDCWD, path, 0);
}

// How long the cleanup waits for the other threads to stand still, and for the ended
// groups' processes to be gone.
constexpr int kParkMilliseconds = 500;
constexpr int kGroupEndMilliseconds = 5000;

// The signal that stops the other threads for good while the cleanup runs; set by
// InstallExitCleanup (a real-time one: nothing else here uses them).
int parkSignal = 0;
std::atomic<int> parked{0};
// The thread running the cleanup; a second ending signal on another thread parks it.
std::atomic<long> cleaner{0};

// Stops the thread it lands on for good: the program is ending, and nothing may make a
// file or start a process while the cleanup removes them.
extern "C" void OnPark(int) {
  parked.fetch_add(1);
  for (;;) pause();
}

// Stops every other thread of the program, waiting a bounded time for each to stand still.
// A thread holding the signals back finishes what it tracks first (see TrackPath).
void ParkOtherThreads() {
  if (parkSignal == 0) return;
  const long self = syscall(SYS_gettid);
  const pid_t process = getpid();
  long signalled[256];
  int count = 0;
  // Twice: a thread started while the first pass read the list is found by the second.
  for (int pass = 0; pass < 2; ++pass) {
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return;
    alignas(8) char buffer[2048];
    long got;
    while ((got = syscall(SYS_getdents64, tasks, buffer, sizeof buffer)) > 0) {
      for (long offset = 0; offset < got;) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + offset);
        offset += entry->length;
        long tid = 0;
        const char* c = entry->name;
        if (*c < '1' || *c > '9') continue;
        while (*c >= '0' && *c <= '9') tid = tid * 10 + (*c++ - '0');
        bool known = tid == self;
        for (int i = 0; i < count && !known; ++i) known = signalled[i] == tid;
        if (known || count == static_cast<int>(std::size(signalled))) continue;
        if (syscall(SYS_tgkill, process, tid, parkSignal) == 0) signalled[count++] = tid;
      }
    }
    close(tasks);
  }
  const long long deadline = MonotonicMilliseconds() + kParkMilliseconds;
  while (parked.load() < count && MonotonicMilliseconds() < deadline) SleepMilliseconds(1);
}

// Kills the tracked groups and waits (bounded) until their processes are gone, then
// removes the tracked paths: a process still dying writes into a folder being removed.
void CleanUp() {
  ending.store(true);
  for (GroupBlock* block = &firstGroups; block; block = block->next.load()) {
    for (auto& group : block->groups) {
      const int g = group.load();
      if (g > 0) kill(-g, SIGKILL);
    }
  }
  const long long deadline = MonotonicMilliseconds() + kGroupEndMilliseconds;
  for (GroupBlock* block = &firstGroups; block; block = block->next.load()) {
    for (auto& group : block->groups) {
      const int g = group.load();
      const long long left = deadline - MonotonicMilliseconds();
      if (g > 0) AwaitGroupEnd(g, left > 0 ? static_cast<int>(left) : 0);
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

// Armed: the seconds a noted stop may take before the program is ended anyway; 0 unarmed.
std::atomic<int> gentleSeconds{0};
// The ending signal that asked to stop, once one has.
std::atomic<int> stopSignal{0};

// Ends the program by `signal`, as the caller expects (exit status, shell messages).
[[noreturn]] void RaiseDefault(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);
}

extern "C" void OnEndingSignal(int signal) {
  const int saved = errno;
  if (signal == SIGALRM) {
    // The grace a stop had ran out: ended as by the signal that asked for it.
    signal = stopSignal.load();
    if (signal == 0) return;
  } else if (const int grace = gentleSeconds.exchange(0); grace > 0) {
    int none = 0;
    if (stopSignal.compare_exchange_strong(none, signal)) {
      alarm(static_cast<unsigned>(grace));
      errno = saved;
      return;
    }
  }
  long expected = 0;
  if (!cleaner.compare_exchange_strong(expected, syscall(SYS_gettid))) {
    // Another thread cleans up and ends the program: wait here to be parked by it.
    sigset_t onlyPark;
    sigfillset(&onlyPark);
    sigdelset(&onlyPark, parkSignal);
    for (;;) sigsuspend(&onlyPark);
  }
  ending.store(true);
  ParkOtherThreads();
  CleanUp();
  // Ended by the same signal, as the caller expects (exit status, shell messages). Raised
  // while the handler holds it back: it lands as the handler returns.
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
  parkSignal = SIGRTMIN + 3;
  struct sigaction park {};
  park.sa_handler = OnPark;
  sigfillset(&park.sa_mask);  // a parked thread handles nothing more
  sigaction(parkSignal, &park, nullptr);
}

void ArmGentleStop(int graceSeconds) {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  sigaction(SIGALRM, &action, nullptr);
  gentleSeconds.store(std::max(1, graceSeconds));
}

void DisarmGentleStop() {
  gentleSeconds.store(0);
}

int StopSignal() {
  return stopSignal.load();
}

void EndByStopSignal() {
  const int signal = stopSignal.load();
  alarm(0);
  ending.store(true);
  CleanUp();
  RaiseDefault(signal > 0 ? signal : SIGTERM);
}

void TrackChildGroup(int group) {
  if (group <= 0) return;
  for (GroupBlock* block = &firstGroups;; block = &NextBlock(*block)) {
    for (auto& slot : block->groups) {
      int expected = 0;
      if (!slot.compare_exchange_strong(expected, group)) continue;
      if (ending.load()) {
        // Started while the program ends: the cleanup may have passed its groups already.
        kill(-group, SIGKILL);
        AwaitGroupEnd(group, kGroupEndMilliseconds);
        OnPark(0);
      }
      return;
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
        OnPark(0);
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
  // The park signal too: a thread parked between making a thing and tracking it would
  // leave the thing behind.
  const int held[] = {kEndingSignals[0], kEndingSignals[1], kEndingSignals[2], parkSignal};
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int s : held)
    if (s > 0) sigaddset(&ending, s);
  if (pthread_sigmask(SIG_BLOCK, &ending, &before) != 0) return;
  // Only what was not blocked already is unblocked again, so these can nest.
  for (unsigned i = 0; i < std::size(held); ++i)
    if (held[i] > 0 && !sigismember(&before, held[i])) released_ |= 1u << i;
}

EndingSignalsHeld::~EndingSignalsHeld() {
  const int saved = errno;
  const int held[] = {kEndingSignals[0], kEndingSignals[1], kEndingSignals[2], parkSignal};
  sigset_t release;
  sigemptyset(&release);
  for (unsigned i = 0; i < std::size(held); ++i)
    if (released_ & (1u << i)) sigaddset(&release, held[i]);
  // A signal that came meanwhile is handled here, with the new path already tracked.
  pthread_sigmask(SIG_UNBLOCK, &release, nullptr);
  errno = saved;
}

void RunExitCleanupForTest() {
  CleanUp();
}

}  // namespace rimbalo

#endif  // _WIN32
