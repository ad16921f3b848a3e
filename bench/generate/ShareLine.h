#pragma once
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

}  // namespace rimbalo::bench
