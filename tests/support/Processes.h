#pragma once
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

// Running commands and watching processes a test started (Linux /proc).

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

// What `command` (a shell command line made of test-controlled paths) writes on its
// standard output; empty when it cannot be started.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace rimbalo::test
