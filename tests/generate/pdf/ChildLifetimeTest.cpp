/*
 * Checks with real processes that helpers, the workers they start and half-made files go away when
 * their owner ends, however it ends. Tests that need a dying owner fork one with ForkOwner, let it
 * start helpers or track paths, signal it, reap it and then look at what is left. The owner shares
 * no memory with the test, so pids and readiness travel through small files, which ReadPid polls.
 */
#include "base/ExitCleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "generate/pdf/ChildProcess.h"
#include "tests/support/Processes.h"
#include "tests/support/TempFolder.h"
#include "xlsx/Workbook.h"

namespace rimbalo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::EndsWithin;

// Reads a pid a shell wrote into `file`, waiting for it to appear.
pid_t ReadPid(const fs::path& file) {
  // At most 250 rounds of 20 ms, so about 5 s. Callers must check for 0 before they pass the pid
  // on.
  for (int i = 0; i < 250; ++i) {
    std::ifstream in(file);
    pid_t pid = 0;
    // The shell creates the file before echo fills it, so an empty file is normal here: the
    // extraction fails and the next round opens the file afresh.
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(20ms);
  }
  return 0;
}

// A helper that starts a background process, as the office suite's starter starts its
// worker, writes the worker's pid into `pidFile` and then runs for `seconds`.
ChildProcess StartHelperWithWorker(const fs::path& folder, const fs::path& pidFile, int seconds) {
  // The shell's $! is the pid of the background sleep, which would run for 60 s if nobody ended
  // it. That is far beyond the waits in these tests, so an early end cannot be the worker's own.
  return ChildProcess::Start(
      "/bin/sh",
      {"-c", "sleep 60 & echo $! > '" + pidFile.string() + "'; sleep " + std::to_string(seconds)},
      folder / "log");
}

TEST(ChildProcessLifetime, WhatAHelperStartedEndsWithIt) {
  test::TempFolder folder;
  const fs::path pidFile = folder.Path() / "worker";
  // With 0 seconds the shell ends right after it wrote the pid, while its worker still has most of
  // a minute to go.
  ChildProcess helper = StartHelperWithWorker(folder.Path(), pidFile, 0);
  const pid_t worker = ReadPid(pidFile);
  ASSERT_GT(worker, 0);
  // The helper object lives until the test returns, so its destructor cannot be what ends the
  // worker checked below.
  helper.Wait();
  EXPECT_TRUE(EndsWithin(worker, 3000ms));
}

TEST(ChildProcessLifetime, AHelperHoldsNoneOfItsOwnersFiles) {
  // Another thread's pipe, made while this helper starts: its reader must see the end as
  // soon as that thread closes its side, not when this helper ends.
  test::TempFolder folder;
  int pipeEnds[2];
  // O_CLOEXEC closes both ends in any program started later. Without it the sleep would inherit
  // the write end and keep the pipe open for its 60 s.
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  ChildProcess helper = ChildProcess::Start("/bin/sleep", {"60"}, folder.Path() / "log");
  close(pipeEnds[1]);
  pollfd reader{pipeEnds[0], POLLIN, 0};
  // Once the last write end is closed, poll reports a hang-up even though only POLLIN was asked
  // for. A result of 0 would mean that 5 s passed with a writer left.
  EXPECT_EQ(poll(&reader, 1, 5000), 1) << "the helper's side still holds the pipe";
  char byte;
  // Nothing was ever written, so 0 bytes means end of file.
  EXPECT_EQ(read(pipeEnds[0], &byte, 1), 0);
  close(pipeEnds[0]);
}

TEST(ChildProcessLifetime, HelperThatCannotStartIsReportedAtStart) {
  test::TempFolder folder;
  // The failure has to come out of Start itself, as the caller gets no object to ask later.
  EXPECT_THROW(ChildProcess::Start(folder.Path() / "no-such-program", {}, folder.Path() / "log"),
               std::system_error);
}

// Forks an owner process that runs `body` and then waits to be killed; returns its pid.
template <typename Body>
pid_t ForkOwner(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    // The child must never return into the test, or two processes would run the rest of it. pause
    // comes back after a handled signal, hence the loop.
    for (;;) pause();
  }
  return pid;
}

TEST(ChildProcessLifetime, HelpersDieWithTheirOwnerEvenBySigkill) {
  test::TempFolder folder;
  const fs::path pidFile = folder.Path() / "worker";
  const fs::path helperFile = folder.Path() / "helper";
  const pid_t owner = ForkOwner([&] {
    // Static, because a local would be destroyed as soon as the body returns, while the owner
    // still waits for its signal.
    static ChildProcess helper = StartHelperWithWorker(folder.Path(), pidFile, 60);
    std::ofstream(helperFile) << getpid();
  });
  const pid_t worker = ReadPid(pidFile);
  ASSERT_GT(worker, 0);
  // SIGKILL cannot be caught, so no handler or destructor in the owner gets to run.
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
  EXPECT_TRUE(EndsWithin(worker, 3000ms));
}

TEST(ExitCleanup, EndingSignalsEndTheHelpersAndRemoveTheTrackedFolder) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    test::TempFolder folder;
    const fs::path staging = folder.Path() / "staging";
    // Nested folders with a file at the bottom, so the cleanup has to remove a whole tree.
    fs::create_directories(staging / "profile" / "deep");
    std::ofstream(staging / "profile" / "deep" / "file") << "x";
    const fs::path pidFile = folder.Path() / "worker";
    const pid_t owner = ForkOwner([&] {
      // The helper starts last and its shell writes the pid, so once ReadPid succeeds the cleanup
      // is installed and the folder is tracked.
      InstallExitCleanup();
      TrackPath(staging);
      static ChildProcess helper = StartHelperWithWorker(folder.Path(), pidFile, 60);
    });
    const pid_t worker = ReadPid(pidFile);
    ASSERT_GT(worker, 0);
    kill(owner, signal);
    int status = 0;
    waitpid(owner, &status, 0);
    // Ended by the signal itself, as a caller expects; nothing left behind.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(EndsWithin(worker, 3000ms));
    // No grace time here: the owner has been reaped, so the removal must have been finished before
    // it ended.
    EXPECT_FALSE(fs::exists(staging));
  }
}

TEST(ExitCleanup, TracksMorePathsAndGroupsThanOneBlockHolds) {
  test::TempFolder folder;
  constexpr int kFiles = 70, kGroups = 70;  // more than the first block of either holds
  const fs::path groupsFile = folder.Path() / "groups";
  const fs::path ready = folder.Path() / "ready";
  auto file = [&](int i) { return folder.Path() / ("f" + std::to_string(i)); };
  const pid_t owner = ForkOwner([&] {
    InstallExitCleanup();
    for (int i = 0; i < kFiles; ++i) {
      std::ofstream(file(i)) << "x";
      const int ticket = TrackPath(file(i));
      // A failed expectation in the forked owner would not reach the test's result, so a refused
      // path is noted in a file that the parent looks for.
      if (ticket < 0) std::ofstream(folder.Path() / "untracked") << i;
      if (i % 2 == 0) ForgetPath(ticket);  // kept for good
    }
    std::ofstream groups(groupsFile);
    for (int i = 0; i < kGroups; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        setpgid(0, 0);
        for (;;) pause();
      }
      // Parent and child both set the group, so it exists before it is tracked, whichever of them
      // runs first.
      setpgid(child, child);
      TrackChildGroup(child);
      groups << child << '\n';
    }
    // Closed before the ready file appears, so the parent finds the complete list on disk.
    groups.close();
    std::ofstream(ready) << getpid();
  });
  ASSERT_GT(ReadPid(ready), 0);
  kill(owner, SIGTERM);
  waitpid(owner, nullptr, 0);
  EXPECT_FALSE(fs::exists(folder.Path() / "untracked"));
  // The forgotten files f0, f2 up to f68 stay; the tracked ones f1, f3 up to f69 are gone.
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(fs::exists(file(i)), i % 2 == 0) << i;
  std::ifstream groups(groupsFile);
  int count = 0;
  for (pid_t pid = 0; groups >> pid; ++count) {
    EXPECT_TRUE(EndsWithin(pid, 3000ms)) << pid;
    kill(pid, SIGKILL);  // not left behind should the test fail
  }
  // A short or empty list would let the loop above pass without checking every group.
  EXPECT_EQ(count, kGroups);
}

TEST(ExitCleanup, InterruptedSaveLeavesNoTemporaryFile) {
  test::TempFolder folder;
  const fs::path out = folder.Path() / "out";
  fs::create_directories(out);
  const fs::path source = RIMBALO_TEMPLATE;
  // Different delays let the signal land at different points of the endless saving.
  for (auto wait : {150ms, 230ms, 310ms}) {
    const pid_t owner = ForkOwner([&] {
      InstallExitCleanup();
      xlsx::Workbook book = xlsx::Workbook::Open(source);
      for (int n = 0;; ++n) {
        book.SaveSnapshot(out / (std::to_string(getpid()) + "-" + std::to_string(n) + ".xlsx"));
      }
    });
    std::this_thread::sleep_for(wait);
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
  }
  for (const auto& entry : fs::directory_iterator(out)) {
    // Finished saves have names such as 1234-0.xlsx, which start with a digit, so a leading dot
    // marks a file that a save left unfinished.
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

}  // namespace
}  // namespace rimbalo
