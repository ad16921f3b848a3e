// One workbook of every company, by kind, xlsx only, made by the command line of both
// builds: this Linux one and the Windows one under Wine. Prints the time per company at
// each size, which stays flat when the run grows linearly, and whether both made the same
// bytes.
// Usage: bench_windows_book [companies...]   (default 1000 2000 3000)
// The Windows build is looked for in $RIMBALO_WINDOWS_BUILD_DIR, else build-windows beside
// the sources (scripts/windows-test.sh makes it); without it or Wine only Linux is timed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/DataFileWriter.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs `argv` with `environment` pairs added, its output into `log` (a file: Wine takes a
// character device for a console, and a bar drawn there is not the run); seconds taken,
// or a negative number when it failed.
double TimeCommand(const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   const fs::path& log = "/dev/null") {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::freopen(log.c_str(), "w", stdout);
    std::freopen(log.c_str(), "a", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The one file in `folder`, read whole.
std::string OnlyFile(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return {};
}

// `path` as Wine shows the Linux file system to a Windows program.
std::string WinePath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 2000, 3000};
  const char* given = std::getenv("RIMBALO_WINDOWS_BUILD_DIR");
  const fs::path windowsBuild =
      given ? fs::path(given) : fs::path(RIMBALO_SOURCE_DIR) / "build-windows";
  const fs::path windowsBatch = windowsBuild / "bin" / "rimbalo-batch.exe";
  const bool wine = fs::exists(windowsBatch) && TimeCommand({"wine", "--version"}, {}) >= 0;
  std::printf("one workbook by kind, xlsx only, rimbalo-batch; Windows: %s\n",
              wine ? windowsBatch.c_str() : "not built or no Wine, skipped");
  rimbalo::test::TempFolder dir;
  const std::vector<std::pair<std::string, std::string>> home = {
      {"HOME", dir.Path().string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}};
  std::vector<std::pair<std::string, std::string>> wineEnvironment = {
      {"WINEPREFIX", (windowsBuild / "wineprefix").string()}, {"WINEDEBUG", "-all"}};
  if (wine) TimeCommand({"wine", "cmd", "/c", "exit"}, wineEnvironment);  // the prefix is up
  double firstLinux = 0, firstWindows = 0;
  for (int n : counts) {
    if (n <= 0) continue;
    const fs::path data = dir / ("companies" + std::to_string(n) + ".csv");
    rimbalo::bench::WriteCompanyFile(data, n, true);
    const fs::path linuxOut = dir / ("linux" + std::to_string(n));
    const double linux = TimeCommand({RIMBALO_BATCH_EXE, "--output", "xlsx", "--method", "by-kind",
                                      "--out", linuxOut.string(), data.string()},
                                     home, dir / "log.txt");
    if (firstLinux == 0) firstLinux = linux / n;
    std::printf("%5d companies: Linux %6.2f s (%.2f ms/company, x%.2f)", n, linux, linux * 1000 / n,
                linux / n / firstLinux);
    if (wine) {
      const fs::path windowsOut = dir / ("windows" + std::to_string(n));
      const double windows =
          TimeCommand({"wine", windowsBatch.string(), "--output", "xlsx", "--method", "by-kind",
                       "--out", WinePath(windowsOut), WinePath(data)},
                      wineEnvironment, dir / "log.txt");
      if (firstWindows == 0) firstWindows = windows / n;
      std::printf("   Windows under Wine %6.2f s (%.2f ms/company, x%.2f)   same bytes: %s",
                  windows, windows * 1000 / n, windows / n / firstWindows,
                  OnlyFile(linuxOut) == OnlyFile(windowsOut) ? "yes" : "NO");
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
