#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rimbalo {

// The part of the machine this process may use, which is less than the machine under an
// affinity mask (taskset), a container's CPU quota or a memory limit.
struct MachineShare {
  int cpus = 1;              // CPUs it may keep busy at once, never fewer than one
  std::uint64_t memory = 0;  // bytes it may still take; 0 when nothing tells
};

// Reads a file's whole text; nothing when it cannot.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The share told by the files `read` gives (/proc and /sys as the system has them) for a
// process allowed `affinityCpus` CPUs: the CPUs, lowered to a cgroup's quota (cgroup v2
// cpu.max, v1 cpu.cfs_quota_us, rounded up, the tightest of the cgroup and its parents);
// the memory, MemAvailable lowered to what a cgroup's limit leaves (v2 memory.max less
// memory.current, v1 memory.limit_in_bytes less memory.usage_in_bytes).
MachineShare ReadMachineShare(const FileReader& read, int affinityCpus);

// This process's share now.
MachineShare CurrentMachineShare();

}  // namespace rimbalo
