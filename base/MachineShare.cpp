/*
 * Works out how many CPUs and how much memory the process may still use, starting from the CPUs
 * its affinity allows and the memory the system has available. On Linux CurrentMachineShare
 * supplies the affinity count and a reader of real files, and ReadMachineShare learns the rest
 * through that reader alone, so other texts can be put in place of the system's. CgroupFolders
 * lists a cgroup and its parents; QuotaCpus and LimitRoom then take the tightest limit along that
 * list. A limit file that cannot be read counts as no limit. Windows is asked directly and no
 * cgroup is looked at.
 */
#include "base/MachineShare.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace rimbalo {
namespace {

// The number at the start of `text` (after blanks), or nothing.
std::optional<std::uint64_t> LeadingNumber(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  std::uint64_t value = 0;
  // Parsing stops at the first character that is no digit, so a unit or line break after the
  // number does no harm: " 2048 kB" gives 2048. An unsigned target takes no minus sign, so "-1"
  // gives nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The value in kB of the line "`key`: N kB" of /proc/meminfo, in bytes.
std::optional<std::uint64_t> MeminfoBytes(const std::string& meminfo, std::string_view key) {
  std::istringstream lines(meminfo);
  std::string line;
  while (std::getline(lines, line)) {
    // The size test must come first so that line[key.size()] exists; the colon keeps a longer name
    // that begins with `key` from matching.
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == ':') {
      if (auto kb = LeadingNumber(std::string_view(line).substr(key.size() + 1))) return *kb * 1024;
    }
  }
  return std::nullopt;
}

// The cgroups of this process from /proc/self/cgroup: for v2 the one "0::" line, for v1
// the line whose controllers include `controller`. Their folder under the mount, then
// each parent up to the mount itself.
std::vector<std::string> CgroupFolders(const std::string& table, std::string_view controller) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first two colons split the line, so a colon within the cgroup's path stays there:
    // "4:cpu,cpuacct:/a" gives the controllers "cpu,cpuacct" and the path "/a".
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string mount;
    if (controller.empty()) {
      if (line.compare(0, first, "0") != 0 || !controllers.empty()) continue;
      mount = "/sys/fs/cgroup";
    } else {
      bool listed = false;
      std::istringstream names(controllers);
      for (std::string name; std::getline(names, name, ',');) listed |= name == controller;
      if (!listed) continue;
      mount = "/sys/fs/cgroup/" + std::string(controller);
    }
    std::string path = line.substr(second + 1);
    std::vector<std::string> folders;
    // Cuts one folder off the end per round: for v2, "/a/b" gives /sys/fs/cgroup/a/b, then
    // /sys/fs/cgroup/a, and the mount is added after the loop. Parents count because their limits
    // bind the whole subtree.
    while (!path.empty() && path != "/") {
      folders.push_back(mount + path);
      path.resize(path.rfind('/'));
    }
    // In a container the mount is the container's own cgroup, and its path from outside
    // is not found under it: the mount itself tells the limit then.
    folders.push_back(mount);
    return folders;
  }
  return {};
}

// The tightest CPU count the quotas of `folders` allow; 0 when none limits.
int QuotaCpus(const FileReader& read, const std::vector<std::string>& folders, bool v2) {
  int tightest = 0;
  for (const auto& folder : folders) {
    std::optional<std::uint64_t> quota, period;
    if (v2) {
      const auto text = read(folder + "/cpu.max");
      if (!text || text->compare(0, 3, "max") == 0) continue;
      quota = LeadingNumber(*text);
      const size_t blank = text->find(' ');
      // cpu.max holds the quota and the period on one line, as in "200000 100000"; LeadingNumber
      // skips the blank this part starts with.
      if (blank != std::string::npos) period = LeadingNumber(std::string_view(*text).substr(blank));
    } else {
      const auto quotaText = read(folder + "/cpu.cfs_quota_us");
      const auto periodText = read(folder + "/cpu.cfs_period_us");
      // v1 writes a quota of -1 when there is none.
      if (!quotaText || !periodText || quotaText->find('-') != std::string::npos) continue;
      quota = LeadingNumber(*quotaText);
      period = LeadingNumber(*periodText);
    }
    if (!quota || !period || *period == 0 || *quota == 0) continue;
    // Rounds up, so a part of a CPU counts as one: a quota of 150000 in a period of 100000 gives
    // 249999 / 100000 = 2.
    const int cpus = static_cast<int>(std::max<std::uint64_t>(1, (*quota + *period - 1) / *period));
    // Zero stands for "no limit yet" and must be replaced, since the minimum with it would stay 0.
    tightest = tightest == 0 ? cpus : std::min(tightest, cpus);
  }
  return tightest;
}

// The least room the memory limits of `folders` leave; nothing when none limits.
std::optional<std::uint64_t> LimitRoom(const FileReader& read,
                                       const std::vector<std::string>& folders, bool v2) {
  std::optional<std::uint64_t> least;
  for (const auto& folder : folders) {
    const auto limitText = read(folder + (v2 ? "/memory.max" : "/memory.limit_in_bytes"));
    const auto usedText = read(folder + (v2 ? "/memory.current" : "/memory.usage_in_bytes"));
    if (!limitText || limitText->compare(0, 3, "max") == 0) continue;
    const auto limit = LeadingNumber(*limitText);
    // v1 tells "no limit" as a number near 2^63.
    if (!limit || *limit >= (std::uint64_t{1} << 62)) continue;
    // Unknown usage counts as 0, which leaves the whole limit as room.
    const std::uint64_t used = usedText ? LeadingNumber(*usedText).value_or(0) : 0;
    // Usage can exceed the limit, and the unsigned difference would then wrap to a huge number.
    const std::uint64_t room = used < *limit ? *limit - used : 0;
    least = least ? std::min(*least, room) : room;
  }
  return least;
}

}  // namespace

MachineShare ReadMachineShare(const FileReader& read, int affinityCpus) {
  MachineShare share;
  share.cpus = std::max(1, affinityCpus);
  const std::string table = read("/proc/self/cgroup").value_or("");
  const auto v2 = CgroupFolders(table, "");
  const auto v1Cpu = CgroupFolders(table, "cpu");
  const auto v1Memory = CgroupFolders(table, "memory");
  // Both versions are asked because a system may mount them side by side; one that is absent gives
  // an empty folder list and so no limit.
  for (int quota : {QuotaCpus(read, v2, true), QuotaCpus(read, v1Cpu, false)}) {
    if (quota > 0) share.cpus = std::min(share.cpus, quota);
  }
  std::optional<std::uint64_t> memory =
      MeminfoBytes(read("/proc/meminfo").value_or(""), "MemAvailable");
  for (const auto& room : {LimitRoom(read, v2, true), LimitRoom(read, v1Memory, false)}) {
    if (room) memory = memory ? std::min(*memory, *room) : *room;
  }
  share.memory = memory.value_or(0);
  return share;
}

MachineShare CurrentMachineShare() {
#ifdef _WIN32
  MachineShare share;
  DWORD_PTR process = 0, system = 0;
  int cpus = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    // Each round clears the lowest set bit, so the rounds count the allowed CPUs: a mask of 1011
    // takes three.
    for (; process; process &= process - 1) ++cpus;
  }
  share.cpus = std::max(1, cpus > 0 ? cpus : static_cast<int>(std::thread::hardware_concurrency()));
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is filled in beforehand.
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) share.memory = status.ullAvailPhys;
  return share;
#else
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The call fails where the kernel's CPU mask is larger than cpu_set_t; the fallback may itself
  // be 0, which ReadMachineShare raises to one.
  const int affinity = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                           ? CPU_COUNT(&allowed)
                           : static_cast<int>(std::thread::hardware_concurrency());
  return ReadMachineShare(
      [](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        // Read to the end rather than by size, because files under /proc report a size of 0.
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (in.bad()) return std::nullopt;
        return text;
      },
      affinity);
#endif
}

}  // namespace rimbalo
