// Runs that make PDFs with LibreOffice, several at once on one machine: window-like (the
// job on a thread of its own, in a process of its own) and batch-like (rimbalo-batch), per
// company and all in one, beside an office someone else started (a plain headless one, one
// listening for automation that ends mid-round, one-shot conversions), for some rounds,
// each run under a watchdog. Prints runs, hangs, PDFs made against asked and what the runs
// left in the temporary folders; a hung run's threads are written to hang-<round>-<run>.txt.
// Usage: bench_office_stress [runs at once (3)] [rounds (20)] [companies (8)]
//                            [limit per run in s (240)] [--batch PATH]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ExitCleanup.h"
#include "generate/GenerationRun.h"
#include "generate/native/NativeBackend.h"
#include "tests/e2e/RunHarness.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadRunner.h"

// POSIX leaves it to the program to declare this variable; Spawn copies the environment from it.
extern char** environ;

using namespace rimbalo;
using namespace rimbalo::test;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// One window-like run in this process: the window's job runner, its main thread waiting
// for the job as the event loop would. Desktop `desktop`; exit 0 when the run completed.
int WindowRun(const fs::path& desktop, int companies, Arrangement method, OutputKind output) {
  InstallExitCleanup();
  // Kept beside the desktop folder, not in it, so the input data does not mix with the output that
  // is counted there.
  const fs::path work = desktop.parent_path() / "window-data";
  fs::create_directories(work);
  CompanyTable table;
  RecordingMessages loadMessages;
  LoadCompanies(NumberedCompanies(companies), work, table, loadMessages);
  GenerationSettings options;
  options.FileType = output;
  options.Houhou = method;
  options.NowText = "2023年3月現在";
  RecordingWindow window(options);
  RecordingMessages messages;
  messages.answer = MessageAnswer::No;  // do not open the folder
  messages.answers = {MessageAnswer::Yes};
  FakeShell shell(desktop);
  NativeBackend backend;
  RecordingProgress bar;
  RecordingMessages jobMessages;
  // The runner gets a message recorder of its own, apart from `messages`, so that what the job
  // reported can be printed once it is over.
  ThreadRunner runner(jobMessages, bar);
  StopRequest stop;
  GenerationSettings settings = window.SettingsFor(table);
  RunServices services{messages, bar, shell, backend, {BinaryDir()}, &runner, &stop};
  RunGeneration(table, settings, window, services);
  while (!runner.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  runner.Finish();
  // Goes to stderr, which Spawn has pointed at the run's log. It is read only after the job has
  // finished, so the two threads do not touch the list at once.
  for (const auto& m : jobMessages.shown) std::fprintf(stderr, "job: %s\n", m.text.c_str());
  return 0;
}

// Starts `argv` in a process group of its own with `env` set over the environment,
// stdout and stderr into `log`; its pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& log) {
  // Inherited variables that `env` sets again are dropped first, so no name appears twice in the
  // child's environment. The comparison includes the "=": "HOME=" matches on 5 characters, and a
  // variable such as HOMEPAGE stays.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const auto& pair : env)
      replaced |= std::strncmp(*e, pair.c_str(), pair.find('=') + 1) == 0;
    if (!replaced) environment.push_back(*e);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  // These arrays only point into the strings of `environment` and `copy`, so both vectors must be
  // complete before the pointers are taken and must live until the spawn returns.
  std::vector<char*> envp, args;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawnp wants pointers to non-const characters, which the const `argv` cannot give, hence
  // the copy.
  std::vector<std::string> copy = argv;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added: stdout must be the log before stderr is made a
  // duplicate of it. O_APPEND lets several processes share one log without writing over each
  // other.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid. That is what lets kill(-pid) reach
  // the child together with the processes it starts in that group.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno, and leaves the pid unspecified
  // on failure, so it is set back to -1.
  if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Files (not folders) under `folder`, with the first one's path in `first`.
int CountFiles(const fs::path& folder, const std::string& extension, std::string* first = nullptr) {
  // A folder that cannot be opened, such as the output of a run that never made it, sets `ec` and
  // counts as 0 instead of throwing. `extension` includes the dot, and an empty one accepts every
  // file.
  int count = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    if (!extension.empty() && it->path().extension() != extension) continue;
    if (first && first->empty()) *first = it->path().string();
    ++count;
  }
  return count;
}

// Entries under `folder` at any depth, folders included, for what a run left behind.
int CountEntries(const fs::path& folder, std::string& first) {
  // Folders count too, because an empty folder left behind is also a leftover. `first` is filled
  // only while empty, so it keeps the first path met as an example for the report.
  int count = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (first.empty()) first = it->path().string();
    ++count;
  }
  return count;
}

// The sockets in /tmp of the offices' pipes that run `pid` named after itself.
std::vector<std::string> PipesOf(pid_t pid) {
  std::vector<std::string> pipes;
  // The dash after the pid keeps one run from claiming another's pipes: the mark for 123,
  // "_rimbalo-123-", is not found in a name holding "_rimbalo-1234-".
  const std::string mark = "_rimbalo-" + std::to_string(pid) + "-";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("OSL_PIPE_", 0) == 0 && name.find(mark) != std::string::npos)
      pipes.push_back(entry.path().string());
  }
  return pipes;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Ends process group `group` and reaps its leader `pid`.
void EndGroup(pid_t pid) {
  // The group gets SIGTERM first and about a second to end, 50 tries 20 ms apart. If the leader is
  // still there at the last try it is killed and reaped with a blocking wait, so no zombie stays.
  kill(-pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (i == 49) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  kill(-pid, SIGKILL);  // whatever the leader left in its group
}

// One way of making PDFs: `window` chooses between this program's own --window-run and the batch
// program, the other two say what is asked of it.
struct Variant {
  const char* name;
  bool window;
  Arrangement method;
  OutputKind output;
};
// Runs pick from this table by index in turn, so its length sets the cycle; an added row joins the
// rotation without other changes, as long as its output is one the batch command line below can
// express.
const Variant kVariants[] = {
    {"batch per-company pdf", false, Arrangement::PerCompany, OutputKind::Pdf},
    {"window per-company both", true, Arrangement::PerCompany, OutputKind::WorkbookAndPdf},
    {"batch all-in-one both", false, Arrangement::AllByCompany, OutputKind::WorkbookAndPdf},
    {"window all-in-one pdf", true, Arrangement::AllByKind, OutputKind::Pdf},
};

// The words the batch program takes for --method. Window-like runs get the enum's number instead,
// which main casts back.
const char* MethodArgument(Arrangement method) {
  switch (method) {
    case Arrangement::PerCompany:
      return "per-company";
    case Arrangement::AllByCompany:
      return "by-company";
    default:
      return "by-kind";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // This program starts itself again for each window-like run. The check comes before the ordinary
  // arguments are read, so such a child does its one run and does not start a benchmark of its
  // own. The six arguments are the program, the switch, the desktop, the companies, the method and
  // the output.
  if (argc == 6 && std::string(argv[1]) == "--window-run") {
    return WindowRun(argv[2], std::atoi(argv[3]), static_cast<Arrangement>(std::atoi(argv[4])),
                     static_cast<OutputKind>(std::atoi(argv[5])));
  }
  // Plain arguments are gathered first and given their meaning by position afterwards, so --batch
  // and its path may stand anywhere among them.
  std::vector<std::string> numbers;
  fs::path batch = BinaryDir() / "rimbalo-batch";
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--batch" && i + 1 < argc) {
      batch = argv[++i];
    } else {
      numbers.push_back(argv[i]);
    }
  }
  const int runsAtOnce = numbers.size() > 0 ? std::atoi(numbers[0].c_str()) : 3;
  const int rounds = numbers.size() > 1 ? std::atoi(numbers[1].c_str()) : 20;
  const int companies = numbers.size() > 2 ? std::atoi(numbers[2].c_str()) : 8;
  const int limit = numbers.size() > 3 ? std::atoi(numbers[3].c_str()) : 240;
  // The path of the running binary, whatever the current folder or the name it was called by, for
  // starting the window-like runs.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const auto office = NativeBackend().CanExportPdf();
  if (!office) {
    std::printf("LibreOffice is not installed: nothing to measure\n");
    return 0;
  }
  const char* sofficeProgram = "soffice";

  TempFolder work;
  const fs::path data = work / "data.csv";
  {
    // The table is needed only to get data.csv written, the input that the batch runs share, and
    // is released before any run starts.
    CompanyTable table;
    RecordingMessages messages;
    LoadCompanies(NumberedCompanies(companies), work.Path(), table, messages);  // writes data.csv
  }
  // The stranger has a home and a temporary folder of its own: its office then uses a different
  // profile from the runs', and its files are not counted as something a run left.
  const fs::path strangerHome = work / "stranger-home";
  const fs::path strangerTmp = work / "stranger-tmp";
  fs::create_directories(strangerHome);
  fs::create_directories(strangerTmp);
  const std::vector<std::string> strangerEnv = {"HOME=" + strangerHome.string(),
                                                "TMPDIR=" + strangerTmp.string()};
  // Indexed by `strangerKind`, so the order must match the numbers tested in the round below.
  const char* kStrangers[] = {"none", "plain office", "automation office ended mid-round",
                              "one-shot conversions"};

  std::printf("%d runs at once, %d rounds, %d companies, limit %d s per run\n", runsAtOnce, rounds,
              companies, limit);
  std::printf("load average at start: %s\n", LoadAverage().c_str());
  std::fflush(stdout);
  int runs = 0, hangs = 0, failed = 0, made = 0, asked = 0, left = 0, pipesLeft = 0;
  const auto benchStart = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    const auto roundStart = Clock::now();
    // The kinds take turns: with 20 rounds each comes five times, round 0 having none and round 3
    // the conversions.
    const int strangerKind = round % 4;
    std::vector<pid_t> strangers;
    const fs::path strangerLog = work / ("stranger-" + std::to_string(round) + ".log");
    if (strangerKind == 1 || strangerKind == 2) {
      std::vector<std::string> args = {sofficeProgram, "--headless", "--norestore", "--nologo"};
      // The pid in the pipe name keeps two benchmarks on one machine from asking for the same
      // pipe.
      if (strangerKind == 2)
        args.push_back("--accept=pipe,name=stranger" + std::to_string(getpid()) + ";urp;");
      strangers.push_back(Spawn(args, strangerEnv, strangerLog));
      // Gives the listening office a moment to come up, so that the runs start beside it and not
      // before it.
      if (strangerKind == 2) std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    // `ended` means the process has been reaped and `status` is filled in; `hung` is set only when
    // the watchdog had to kill it.
    struct Run {
      pid_t pid = -1;
      const Variant* variant = nullptr;
      fs::path out, tmp;
      Clock::time_point start;
      bool ended = false, hung = false;
      int status = 0;
    };
    std::vector<Run> batchRuns(runsAtOnce);
    for (int k = 0; k < runsAtOnce; ++k) {
      Run& run = batchRuns[k];
      // Carries on through the variants from round to round: three runs at once take 0, 1, 2 in
      // round 0 and 3, 0, 1 in round 1.
      run.variant = &kVariants[(round * runsAtOnce + k) % std::size(kVariants)];
      const std::string tag = std::to_string(round) + "-" + std::to_string(k);
      run.out = work / ("out-" + tag);
      run.tmp = work / ("tmp-" + tag);
      const fs::path home = work / ("home-" + tag);
      fs::create_directories(run.tmp);
      fs::create_directories(home);
      // With a temporary folder of its own, whatever a run leaves there can be laid to that run;
      // separate homes keep the settings of runs at the same time apart.
      const std::vector<std::string> env = {"TMPDIR=" + run.tmp.string(), "HOME=" + home.string(),
                                            "XDG_CONFIG_HOME=" + (home / "config").string()};
      const fs::path log = work / ("run-" + tag + ".log");
      if (run.variant->window) {
        // A window-like run takes this folder as its desktop, so it is made beforehand; the batch
        // program is only given the path.
        fs::create_directories(run.out);
        run.pid = Spawn({self.string(), "--window-run", run.out.string(), std::to_string(companies),
                         std::to_string(static_cast<int>(run.variant->method)),
                         std::to_string(static_cast<int>(run.variant->output))},
                        env, log);
      } else {
        const char* output = run.variant->output == OutputKind::Pdf ? "pdf" : "both";
        run.pid = Spawn({batch.string(), "--method", MethodArgument(run.variant->method),
                         "--output", output, "--out", run.out.string(), data.string()},
                        env, log);
      }
      run.start = Clock::now();
    }
    if (strangerKind == 3) {
      // A script converting a workbook now and then with its own office.
      const fs::path convertOut = work / ("converted-" + std::to_string(round));
      // The shell leads the process group, so ending the group stops both the loop and the
      // conversion it is waiting for.
      strangers.push_back(
          Spawn({"/bin/sh", "-c",
                 "for i in 1 2 3; do '" + std::string(sofficeProgram) +
                     "' --headless --convert-to pdf --outdir '" + convertOut.string() + "' '" +
                     (BinaryDir() / "Org.xlsx").string() + "'; done"},
                strangerEnv, strangerLog));
    }

    bool strangerEnded = false;
    // `open` counts the runs not yet reaped. Each run lowers it once, either by ending or by being
    // killed, and `ended` keeps it from being looked at again.
    for (int open = runsAtOnce; open > 0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Counted from the start of the round, which includes the one-second wait above, so the
      // office goes away about two seconds after the runs began.
      if (strangerKind == 2 && !strangerEnded &&
          Clock::now() - roundStart > std::chrono::seconds(3)) {
        for (pid_t s : strangers) EndGroup(s);
        strangerEnded = true;
      }
      for (int k = 0; k < runsAtOnce; ++k) {
        Run& run = batchRuns[k];
        if (run.ended) continue;
        // With WNOHANG the call returns 0 while the process still runs and its pid once it has
        // ended, when the exit status is stored as well.
        if (waitpid(run.pid, &run.status, WNOHANG) == run.pid) {
          run.ended = true;
          --open;
          continue;
        }
        if (Clock::now() - run.start > std::chrono::seconds(limit)) {
          // A relative path, so the trace is written to the current folder and not to the
          // benchmark's temporary one.
          const std::string trace =
              "hang-" + std::to_string(round) + "-" + std::to_string(k) + ".txt";
          const std::string command = "gdb -p " + std::to_string(run.pid) +
                                      " -batch -ex 'thread apply all bt' > " + trace + " 2>&1";
          // The stacks must be taken before the kill, while the threads still exist. The process
          // list is then appended to the same file with >>.
          std::system(command.c_str());
          std::system(("ps -o pid,ppid,pgid,stat,args -e >> " + trace).c_str());
          run.hung = true;
          // The whole group is killed, so that an office the run started there goes too. SIGKILL
          // cannot be ignored, so the blocking wait that follows can count on an end.
          kill(-run.pid, SIGKILL);
          waitpid(run.pid, &run.status, 0);
          run.ended = true;
          --open;
        }
      }
    }
    for (pid_t s : strangers) EndGroup(s);

    int roundMade = 0, roundAsked = 0, roundLeft = 0, roundHangs = 0, roundFailed = 0;
    for (int k = 0; k < runsAtOnce; ++k) {
      Run& run = batchRuns[k];
      ++runs;
      roundHangs += run.hung;
      const bool clean = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
      // A hung run was killed and so never ends cleanly; it is counted as a hang and not a second
      // time as a failure.
      roundFailed += !run.hung && !clean;
      // Per company means one PDF for each, all in one means a single PDF. With 8 companies, round
      // 0's first three variants ask for 8 + 8 + 1 = 17.
      roundAsked += run.variant->method == Arrangement::PerCompany ? companies : 1;
      roundMade += CountFiles(run.out, ".pdf");
      std::string first;
      const int entries = CountEntries(run.tmp, first);
      roundLeft += entries;
      // A run ended by a signal is shown as 128 plus the signal's number, as shells do: SIGKILL,
      // 9, prints as 137.
      if (entries > 0 || (!run.hung && !clean))
        std::printf("  run %d-%d (%s): exit %d, %d left in its temporary folder %s\n", round, k,
                    run.variant->name,
                    WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 128 + WTERMSIG(run.status),
                    entries, first.c_str());
    }
    // Looked for only after every run of the round has ended, so a pipe found here is no longer in
    // use by a run.
    int roundPipes = 0;
    for (const Run& run : batchRuns) {
      for (const auto& pipe : PipesOf(run.pid)) {
        ++roundPipes;
        std::error_code ec;
        fs::remove(pipe, ec);  // counted once: a later run may get the same pid
      }
    }
    hangs += roundHangs;
    failed += roundFailed;
    made += roundMade;
    asked += roundAsked;
    left += roundLeft;
    pipesLeft += roundPipes;
    // Rounds are shown from 1 here, but from 0 in the run lines above and in file names: "round
    // 1" goes with run 0-0 and hang-0-0.txt.
    std::printf(
        "round %2d: stranger: %-34s hangs %d, failed %d, PDFs %d/%d, left %d + %d pipes, "
        "%.1f s\n",
        round + 1, kStrangers[strangerKind], roundHangs, roundFailed, roundMade, roundAsked,
        roundLeft, roundPipes, std::chrono::duration<double>(Clock::now() - roundStart).count());
    std::fflush(stdout);
  }
  std::printf(
      "runs %d, hangs %d, failed %d, PDFs made %d of %d asked, left in temporary "
      "folders %d (+ %d office pipes in /tmp), %.0f s\n",
      runs, hangs, failed, made, asked, left, pipesLeft,
      std::chrono::duration<double>(Clock::now() - benchStart).count());
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  // Success takes no hang, exactly as many PDFs as were asked for, and nothing left behind,
  // neither files nor pipes.
  return hangs == 0 && made == asked && left == 0 && pipesLeft == 0 ? 0 : 1;
}
