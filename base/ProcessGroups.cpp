#include "base/ProcessGroups.h"

#ifdef _WIN32
#include <windows.h>

namespace rimbalo {

bool GroupHasLiveMember(int) {
  return false;
}
bool AwaitGroupEnd(int, int) {
  return true;
}
long long MonotonicMilliseconds() {
  return static_cast<long long>(GetTickCount64());
}
void SleepMilliseconds(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace rimbalo

#else
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/DirectoryEntry.h"

namespace rimbalo {
namespace {

// Reads a decimal number at `*text`, moving past it; -1 when there is none.
long ReadNumber(const char*& text) {
  if (*text < '0' || *text > '9') return -1;
  long value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
  return value;
}

// The state letter and group of process `pid` (a /proc entry's name); false when gone.
bool ReadState(const char* pid, char& state, long& group) {
  char path[48] = "/proc/";
  size_t n = 6;
  for (const char* c = pid; *c && n < 40; ++c) path[n++] = *c;
  for (const char* c = "/stat"; *c; ++c) path[n++] = *c;
  path[n] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char line[512];
  const ssize_t got = read(fd, line, sizeof line - 1);
  close(fd);
  if (got <= 0) return false;
  line[got] = '\0';
  // "pid (name) S ppid pgrp …": the name may hold anything, so the last ')' ends it.
  const char* end = nullptr;
  for (const char* c = line; *c; ++c)
    if (*c == ')') end = c;
  if (!end || end[1] != ' ' || !end[2] || end[3] != ' ') return false;
  state = end[2];
  const char* rest = end + 4;
  if (ReadNumber(rest) < 0 || *rest++ != ' ') return false;
  group = ReadNumber(rest);
  return group >= 0;
}

}  // namespace

bool GroupHasLiveMember(int group) {
  if (group <= 0) return false;
  if (kill(-group, 0) != 0 && errno == ESRCH) return false;
  // Something is in the group: a running process, or zombies nobody has reaped yet.
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return true;
  bool live = false;
  alignas(8) char buffer[4096];
  long got;
  while (!live && (got = syscall(SYS_getdents64, proc, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < got && !live;) {
      const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
      at += entry->length;
      if (entry->name[0] < '1' || entry->name[0] > '9') continue;
      char state = 0;
      long member = -1;
      if (ReadState(entry->name, state, member) && member == group)
        live = state != 'Z' && state != 'X';
    }
  }
  close(proc);
  return live;
}

bool AwaitGroupEnd(int group, int milliseconds) {
  const long long deadline = MonotonicMilliseconds() + milliseconds;
  while (GroupHasLiveMember(group)) {
    if (MonotonicMilliseconds() >= deadline) return false;
    SleepMilliseconds(5);
  }
  return true;
}

long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMilliseconds(int milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace rimbalo

#endif  // _WIN32
