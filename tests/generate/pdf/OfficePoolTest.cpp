// How many offices a run starts for the CPUs and memory it may use, read as the system
// tells them (affinity, cgroup quotas and limits, MemAvailable).
#include "generate/pdf/OfficePool.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/MachineShare.h"

namespace rimbalo {
namespace {

// 64 bits wide because the products below need it: 16000 * kMiB is about 16.8 billion, beyond 32
// bits.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The share the files `files` tell, for a process allowed `affinity` CPUs.
MachineShare ShareOf(const std::map<std::string, std::string>& files, int affinity) {
  // A path absent from the map reads as a file that cannot be read, so each case lists only the
  // files that matter to it and the real machine has no influence.
  return ReadMachineShare(
      [&](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
      },
      affinity);
}

// The two figures differ so that a share taken from MemTotal would fail the cases expecting
// 16000000 kB.
const std::string kMeminfo = "MemTotal:       24000000 kB\nMemAvailable:   16000000 kB\n";

TEST(OfficePool, TheShareIsTheTightestOfAffinityQuotasAndMemoryLimits) {
  // Quotas are quota over period: 150000 / 100000 is 1.5 and rounds up to 2, and 300000 / 100000
  // in the parent gives 3 though the inner cgroup says max. Memory is the limit less what is in
  // use, where that is below MemAvailable: 1073741824 - 536870912 leaves 512 MiB. With 5000 used
  // of 1000 the result stops at 0 instead of wrapping round.
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    // An affinity of 0 still has to yield one CPU, as the last case shows.
    int affinity;
    int cpus;
    // In bytes, whereas /proc/meminfo counts in units of 1024; 0 where no file of the case tells
    // the memory.
    std::uint64_t memory;
  } cases[] = {
      {"affinity alone (taskset -c 6-7)", {{"/proc/meminfo", kMeminfo}}, 2, 2, 16000000 * 1024ull},
      {"v2 quota of 1.5 CPUs rounds up",
       {{"/proc/self/cgroup", "0::/box\n"}, {"/sys/fs/cgroup/box/cpu.max", "150000 100000\n"}},
       15,
       2,
       0},
      {"v2 quota in a parent, no limit in the cgroup",
       {{"/proc/self/cgroup", "0::/outer/inner\n"},
        {"/sys/fs/cgroup/outer/inner/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/outer/cpu.max", "300000 100000\n"}},
       15,
       3,
       0},
      {"v2 inside a container: the mount is the cgroup",
       {{"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/cpu.max", "400000 100000\n"},
        {"/sys/fs/cgroup/memory.max", "1073741824\n"},
        {"/sys/fs/cgroup/memory.current", "536870912\n"},
        {"/proc/meminfo", kMeminfo}},
       15,
       4,
       512 * kMiB},
      {"a quota above the affinity changes nothing",
       {{"/proc/self/cgroup", "0::/box\n"}, {"/sys/fs/cgroup/box/cpu.max", "800000 100000\n"}},
       6,
       6,
       0},
      {"v1 quota and memory limit",
       {{"/proc/self/cgroup", "4:memory:/job\n3:cpu,cpuacct:/job\n0::/\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "200000\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "2147483648\n"},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "1073741824\n"},
        {"/proc/meminfo", kMeminfo}},
       15,
       2,
       1024 * kMiB},
      {"v1 without limits (-1, 2^63)",
       {{"/proc/self/cgroup", "4:memory:/job\n1:cpu:/job\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/proc/meminfo", kMeminfo}},
       15,
       15,
       16000000 * 1024ull},
      {"a limit already used up leaves nothing",
       {{"/proc/self/cgroup", "0::/box\n"},
        {"/sys/fs/cgroup/box/memory.max", "1000\n"},
        {"/sys/fs/cgroup/box/memory.current", "5000\n"}},
       4,
       4,
       0},
      {"nothing readable: the affinity, memory unknown", {}, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MachineShare share = ShareOf(c.files, c.affinity);
    EXPECT_EQ(share.cpus, c.cpus);
    EXPECT_EQ(share.memory, c.memory);
  }
}

TEST(OfficePool, OfficesAreBoundByCpusMemoryAndDocuments) {
  // The smallest of CPUs, offices that fit in memory and documents wins, and never less than one.
  // Memory for 3.5 footprints gives 3, since a part of an office is no use; 10 MiB gives 1 all the
  // same. Four documents on fifteen CPUs give 4.
  const struct {
    const char* what;
    // CPUs first, then memory in bytes, where 0 stands for unknown and leaves the CPUs and
    // documents to decide.
    MachineShare share;
    int documents;
    int offices;
  } cases[] = {
      {"two CPUs of fifteen", {2, 16000 * kMiB}, 100, 2},
      {"six CPUs", {6, 16000 * kMiB}, 100, 6},
      {"memory for three offices", {15, 3 * kOfficeFootprint + kOfficeFootprint / 2}, 100, 3},
      {"memory for none still gets one", {15, 10 * kMiB}, 100, 1},
      {"fewer documents than CPUs", {15, 16000 * kMiB}, 4, 4},
      {"unknown memory sets no bound", {8, 0}, 100, 8},
      {"no documents counted as one", {8, 0}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OfficePoolSize(c.share, c.documents), c.offices);
  }
}

}  // namespace
}  // namespace rimbalo
