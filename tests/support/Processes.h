#pragma once
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// Watching processes a test started (Linux /proc).

namespace rimbalo::test {

// Whether process `pid` runs: it exists and is not a zombie, which nobody may reap here.
inline bool ProcessRuns(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Waits up to `limit` for `pid` to stop running (a killed process ends asynchronously);
// true once it has.
inline bool EndsWithin(int pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (ProcessRuns(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace rimbalo::test
