#pragma once
#include <sched.h>

#include <cstdio>
#include <thread>

#include "base/MachineShare.h"
#include "generate/pdf/OfficePool.h"

namespace rimbalo::bench {

// The CPUs and memory this process may use (taskset, a container's quota and limit), and
// the offices a run may start on them, for a benchmark's header.
inline void PrintShare() {
  const MachineShare share = CurrentMachineShare();
  std::printf("%d of %u CPUs usable, %.0f MB memory available, at most %d offices; ", share.cpus,
              std::thread::hardware_concurrency(), share.memory / 1048576.0,
              OfficePoolSize(share, 1 << 30));
}

// Keeps this process (and what it starts from now on) to the first CPU it may use, for a
// figure "on one core".
inline void KeepToOneCpu() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

}  // namespace rimbalo::bench
