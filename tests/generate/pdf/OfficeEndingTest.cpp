// How a run's offices end: by an ending signal while either renderer works, and by their
// time limit when an office takes the connection and never answers. Stand-ins play the
// office, so the timing is the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/ExitCleanup.h"
#include "generate/pdf/PdfRenderer.h"
#include "generate/pdf/WarmOffice.h"
#include "generate/pdf/WarmRenderer.h"
#include "tests/support/FakeLibreOffice.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"

namespace rimbalo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ProcessRuns;
using test::TempFolder;
using test::WriteScript;

// The start of every stand-in: answers --version, notes its pid beside itself and finds
// its profile folder.
const std::string kStandInStart = R"sh(
[ "$1" = "--version" ] && { echo "LibreOffice 7.4.7.2 40(Build:2)"; exit 0; }
here=$(dirname "$0")
echo $$ >> "$here/pids"
for a in "$@"; do
  case "$a" in
    -env:UserInstallation=file://*) profile=${a#-env:UserInstallation=file://};;
    --accept=pipe,name=*) pipe=${a#--accept=pipe,name=}; pipe=${pipe%%;*};;
  esac
done
)sh";

// An office that keeps writing into its profile, as a starting one does, with a worker of
// its own that writes too, until it is ended.
const std::string kBusyOffice = kStandInStart + R"sh(
mkdir -p "$profile/user"
(i=0; while :; do : > "$profile/user/worker$((i % 20))"; i=$((i+1)); done) &
echo $! >> "$here/pids"
i=0; while :; do : > "$profile/user/file$((i % 20))"; i=$((i+1)); done
)sh";

// An office that takes connections on its pipe and never answers them; each connection is
// also held by a process of its own outside the office's group, which outlives the office.
const std::string kStuckOffice = kStandInStart + R"sh(
exec perl -MIO::Socket::UNIX -MPOSIX -e '
  my $path = "/tmp/OSL_PIPE_" . $< . "_" . $ARGV[0];
  unlink $path;
  my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $path, Listen => 5) or die;
  my @held;
  while (my $client = $server->accept) {
    my $holder = fork();
    if ($holder == 0) { POSIX::setsid(); sleep 60; exit 0; }
    open(my $list, ">>", $ARGV[1]); print $list "$holder\n"; close $list;
    push @held, $client;
  }' "$pipe" "$here/holders"
)sh";

// The pids the stand-ins wrote into `file`.
std::vector<int> Pids(const fs::path& file) {
  std::ifstream in(file);
  std::vector<int> pids;
  for (int pid; in >> pid;) pids.push_back(pid);
  return pids;
}

// Waits up to 20 s for `count` pids in `file`.
bool WaitForPids(const fs::path& file, size_t count) {
  for (int i = 0; i < 1000 && Pids(file).size() < count; ++i) std::this_thread::sleep_for(20ms);
  return Pids(file).size() >= count;
}

// Forks an owner that tracks `staging` as a run does and runs `render` on a thread of its
// own while the main thread waits, as in the window: the ending signal lands on the main
// thread while the render goes on. Returns the owner's pid.
template <typename Render>
pid_t ForkRenderingOwner(const fs::path& staging, Render render) {
  const pid_t pid = fork();
  if (pid == 0) {
    InstallExitCleanup();
    fs::create_directories(staging);
    TrackPath(staging);
    std::thread job([&] {
      sigset_t ending;
      sigemptyset(&ending);
      for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
      pthread_sigmask(SIG_BLOCK, &ending, nullptr);
      render();
    });
    job.join();
    _exit(0);
  }
  return pid;
}

// Signals `owner` once the stand-ins wrote `pids` pids and have run a moment, then checks
// that it ended by that signal with no stand-in left running and `staging` gone.
void EndAndCheck(pid_t owner, int signal, const fs::path& pidFile, size_t pids,
                 const fs::path& staging) {
  const bool started = WaitForPids(pidFile, pids);
  std::this_thread::sleep_for(300ms);
  kill(owner, signal);
  int status = 0;
  waitpid(owner, &status, 0);
  ASSERT_TRUE(started) << "the stand-in never started";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
  // Nothing runs on after the owner: the cleanup waited for every office before it went.
  for (int pid : Pids(pidFile)) {
    EXPECT_FALSE(ProcessRuns(pid)) << "stand-in " << pid << " still runs";
    kill(pid, SIGKILL);  // not left behind should the test fail
  }
  EXPECT_FALSE(fs::exists(staging)) << "the staging folder was left";
}

TEST(OfficeEnding, SignalDuringWarmRenderingEndsTheOfficesThenRemovesTheFolder) {
  if (!WarmRenderer::Supported()) GTEST_SKIP() << "built without the warm renderer";
  for (int signal : {SIGTERM, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    TempFolder dir;
    const fs::path office = WriteScript(dir / "soffice", kBusyOffice);
    const fs::path templateFile = dir / "template.xlsx";
    test::WriteText(templateFile, "not read by the stand-in");
    const fs::path staging = dir / "staging";
    const pid_t owner = ForkRenderingOwner(staging, [&] {
      WarmRendererOptions options;
      options.program = office;
      options.processes = 2;
      WarmRenderer renderer(options, templateFile, staging);
      for (int d = 0; d < 4; ++d) renderer.Add(WarmDocument{{{0, {}, false}}, 1});
      renderer.Finish(nullptr);
    });
    EndAndCheck(owner, signal, dir / "pids", 4, staging);  // two offices, a worker each
  }
}

TEST(OfficeEnding, SignalDuringColdRenderingEndsTheOfficesThenRemovesTheFolder) {
  for (int signal : {SIGTERM, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    TempFolder dir;
    // Ends by itself now and then, so the renderer keeps starting offices.
    const fs::path office = WriteScript(dir / "soffice", kStandInStart + R"sh(
mkdir -p "$profile/user"
(i=0; while :; do : > "$profile/user/worker$((i % 20))"; i=$((i+1)); done) &
echo $! >> "$here/pids"
i=0; while [ $i -lt 300 ]; do : > "$profile/user/file$((i % 20))"; i=$((i+1)); done
)sh");
    std::vector<fs::path> sources;
    for (int i = 0; i < 40; ++i) {
      sources.push_back(dir / ("s" + std::to_string(i) + ".xlsx"));
      test::WriteText(sources.back(), "x");
    }
    const fs::path staging = dir / "staging";
    const pid_t owner = ForkRenderingOwner(staging, [&] {
      PdfRendererOptions options;
      options.executable = office;
      options.maxProcesses = 2;
      options.maxBatchFiles = 1;
      options.warm = false;
      PdfRenderer(options).Render(sources, staging, nullptr);
    });
    EndAndCheck(owner, signal, dir / "pids", 6, staging);
  }
}

TEST(OfficeEnding, AnOfficeThatNeverAnswersFailsItsDocumentsWithinTheTimeLimit) {
  if (!WarmRenderer::Supported()) GTEST_SKIP() << "built without the warm renderer";
  TempFolder dir;
  const fs::path office = WriteScript(dir / "soffice", kStuckOffice);
  const fs::path templateFile = dir / "template.xlsx";
  test::WriteText(templateFile, "not read by the stand-in");
  WarmRendererOptions options;
  options.program = office;
  options.processes = 1;
  options.timeBase = 1s;
  options.timePerCompany = 0s;
  std::vector<WarmOutcome> outcomes;
  {
    WarmRenderer renderer(options, templateFile, dir / "staging");
    renderer.Add(WarmDocument{{{0, {}, false}, {1, {}, false}}, 2});
    outcomes = renderer.Finish(nullptr);
  }
  ASSERT_EQ(outcomes.size(), 1u);
  // A clear failure, left to the cold path to try again.
  EXPECT_TRUE(outcomes[0].coldInstead);
  EXPECT_EQ(outcomes[0].why, "LibreOffice could not be started: LibreOffice did not start in time");
  const auto pids = Pids(dir / "pids");
  EXPECT_EQ(pids.size(), 2u) << "one start and one more";
  for (int pid : pids) EXPECT_FALSE(ProcessRuns(pid)) << "stand-in " << pid << " still runs";
  EXPECT_FALSE(Pids(dir / "holders").empty()) << "the stand-in was never reached";
  for (int pid : Pids(dir / "holders")) kill(pid, SIGKILL);  // not ours to end in a run
}

// The office's starter as LibreOffice ships it: a launcher that forks the office itself
// (soffice.bin beside it) and waits for it.
const std::string kOfficeStarter = R"sh(
[ "$1" = "--version" ] && { echo "LibreOffice 7.4.7.2 40(Build:2)"; exit 0; }
"$(dirname "$0")/soffice.bin" "$@" &
wait
)sh";

TEST(OfficeEnding, TheOfficeEndsWithItsWatchdogWhateverKillsIt) {
  if (!WarmRenderer::Supported()) GTEST_SKIP() << "built without the warm renderer";
  // Killed alone, and together with the program that started it (kill -9 of every
  // process of a run).
  for (const bool withOwner : {false, true}) {
    SCOPED_TRACE(withOwner ? "owner and watchdog" : "watchdog");
    TempFolder dir;
    const fs::path starter = WriteScript(dir / "soffice", kOfficeStarter);
    WriteScript(dir / "soffice.bin", "echo $$ >> \"$(dirname \"$0\")/pids\"\nexec sleep 60\n");
    const pid_t owner = fork();
    if (owner == 0) {
      WarmOffice office(starter, dir / "profile", "rimbalo-test-pipe", dir / "log", {});
      pause();
      _exit(0);
    }
    const bool started = WaitForPids(dir / "pids", 1);
    const std::vector<int> pids = Pids(dir / "pids");
    const pid_t watchdog = started ? getpgid(pids.front()) : -1;
    if (watchdog > 0) kill(watchdog, SIGKILL);
    if (withOwner || watchdog <= 0) kill(owner, SIGKILL);
    ASSERT_TRUE(started) << "the stand-in never started";
    EXPECT_TRUE(test::EndsWithin(pids.front(), 5000ms)) << "the office outlived its watchdog";
    kill(pids.front(), SIGKILL);  // not left behind should the test fail
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
  }
}

}  // namespace
}  // namespace rimbalo
