/*
 * Takes the smallest of three bounds: 8 CPUs, 1 GiB and 20 documents give 5, as 1024 / 180 rounds
 * down.
 */
#include "generate/pdf/OfficePool.h"

#include <algorithm>

namespace rimbalo {

int OfficePoolSize(const MachineShare& share, int documents) {
  std::uint64_t size = static_cast<std::uint64_t>(std::max(1, share.cpus));
  if (share.memory > 0) size = std::min(size, share.memory / kOfficeFootprint);
  size = std::min(size, static_cast<std::uint64_t>(std::max(1, documents)));
  return static_cast<int>(std::max<std::uint64_t>(1, size));
}

}  // namespace rimbalo
