#include "generate/pdf/ChildProcess.h"

#include "base/Utf8Path.h"

namespace rimbalo {

std::vector<std::pair<std::string, std::string>> TemporaryFolderEnvironment(
    const std::filesystem::path& folder) {
#ifdef _WIN32
  return {{"TMP", PathToUtf8(folder)}, {"TEMP", PathToUtf8(folder)}};
#else
  return {{"TMPDIR", folder.string()}};
#endif
}

}  // namespace rimbalo

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#include <string_view>
#include <system_error>
#include <utility>

namespace rimbalo {
namespace {

// How long a child may take to end once asked to (or, in Wait, to end at all).
constexpr DWORD kEndMilliseconds = 10000;

// One argument quoted for the command line as the C runtime splits it again.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  for (auto it = arg.begin();; ++it) {
    size_t backslashes = 0;
    while (it != arg.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == arg.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted += *it;
  }
  quoted += L'"';
  return quoted;
}

// This process's environment with `overrides` set over it, as a block for CreateProcessW;
// empty when nothing is set.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides) {
  if (overrides.empty()) return {};
  std::vector<std::pair<std::wstring, std::wstring>> set;
  for (const auto& [name, value] : overrides)
    set.emplace_back(PathFromUtf8(name).wstring(), PathFromUtf8(value).wstring());
  std::wstring block;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* entry = current; entry && *entry; entry += wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    const std::wstring_view name = text.substr(0, text.find(L'=', 1));  // "=C:" entries too
    bool replaced = false;
    for (const auto& pair : set) {
      replaced |= CompareStringOrdinal(name.data(), static_cast<int>(name.size()),
                                       pair.first.c_str(), -1, TRUE) == CSTR_EQUAL;
    }
    if (replaced) continue;
    block.append(text);
    block.push_back(L'\0');
  }
  if (current) FreeEnvironmentStringsW(current);
  for (const auto& [name, value] : set) {
    block += name + L"=" + value;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

[[noreturn]] void ThrowLastError(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

ChildProcess ChildProcess::Start(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const std::filesystem::path& log,
                                 const std::vector<std::pair<std::string, std::string>>& overrides,
                                 int /*restartStatus*/) {
  // soffice.exe itself restarts the office when it asks to be.
  std::wstring environment = EnvironmentBlock(overrides);
  std::wstring line = QuoteArgument(program.wstring());
  for (const auto& a : args) line += L" " + QuoteArgument(PathFromUtf8(a).wstring());

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) ThrowLastError("CreateFileW");
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                     environment.empty() ? nullptr : environment.data(), nullptr, &startup, &info);
  const DWORD error = GetLastError();
  CloseHandle(out);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (!started) {
    if (job) CloseHandle(job);
    throw std::system_error(static_cast<int>(error), std::system_category(), "CreateProcessW");
  }
  // In the job before it runs, so whatever it starts is in the job too.
  if (job) AssignProcessToJobObject(job, info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return ChildProcess(info.hProcess, job);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)),
      job_(std::exchange(other.job_, nullptr)),
      status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    process_ = std::exchange(other.process_, nullptr);
    job_ = std::exchange(other.job_, nullptr);
    status_ = other.status_;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  Kill();
  if (job_) CloseHandle(job_);
}

bool ChildProcess::HasEnded() {
  if (!process_) return true;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) return false;
  Wait();
  return true;
}

void ChildProcess::Kill() {
  if (!process_) return;
  if (job_) TerminateJobObject(job_, 1);
  TerminateProcess(process_, 1);
  Wait();
  // The rest of the job ends asynchronously too; its files stay in use until it has.
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  for (DWORD waited = 0; job_ && waited < kEndMilliseconds; waited += 10) {
    if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info,
                                   nullptr) ||
        info.ActiveProcesses == 0)
      break;
    Sleep(10);
  }
}

int ChildProcess::Wait() {
  if (!process_) return status_;
  // Bounded: a child that takes too long is ended with its job, and one that outlives even
  // that is left rather than hang its owner.
  if (WaitForSingleObject(process_, kEndMilliseconds) == WAIT_TIMEOUT) {
    if (job_) TerminateJobObject(job_, 1);
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, kEndMilliseconds);
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  status_ = static_cast<int>(code);
  CloseHandle(process_);
  process_ = nullptr;
  return status_;
}

}  // namespace rimbalo

#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/ExitCleanup.h"
#include "base/ProcessGroups.h"

extern char** environ;

namespace rimbalo {
namespace {

// How long a child may take to end once asked to (or, in Wait, to end at all).
constexpr int kEndMilliseconds = 10000;

// In the watchdog process: the group it ends (its own).
volatile sig_atomic_t watchedGroup = 0;

// The watchdog's answer to its owner's death: the whole group goes, itself included.
extern "C" void EndWatchedGroup(int) {
  kill(-watchedGroup, SIGKILL);
  _exit(128 + SIGKILL);
}

// Sets `signal` to `handler` (SIG_DFL, SIG_IGN or a function) with nothing blocked.
void SetHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Reports `error` through `pipe` (none: -1) to the owner waiting in Start, then ends the
// process.
[[noreturn]] void FailStart(int pipe, int error) {
  while (pipe >= 0 && write(pipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Starts of the helper in one watchdog: the first, and restarts it asks for.
constexpr int kStarts = 4;

// The watchdog between the program and the helper: a fresh process group of which it is
// the leader, killed whole when the program dies (even by SIGKILL) and when the helper
// ends, so that nothing the helper started (the office suite's worker process) outlives
// either. Runs right after fork in a possibly multi-threaded program, so it uses only
// calls that are safe there.
[[noreturn]] void RunWatchdog(const char* program, char* const* argv, char* const* envp,
                              const char* log, pid_t owner, pid_t ownerGroup, int errorPipe,
                              int restartStatus) {
  setpgid(0, 0);
  // Nothing of the owner's stays open here: another thread's start pipe held by this
  // process would keep that start waiting for as long as this helper runs, and a pipe
  // the owner's caller reads would not end with the owner.
  if (errorPipe != 3) {
    dup2(errorPipe, 3);
    errorPipe = 3;
  }
  fcntl(errorPipe, F_SETFD, FD_CLOEXEC);
  if (syscall(SYS_close_range, 4u, ~0u, 0u) != 0) {
    for (int fd = 4; fd < 65536; ++fd) close(fd);
  }
  const int quiet = open("/dev/null", O_RDWR);
  if (quiet >= 0) {
    for (int fd = 0; fd < 3; ++fd) dup2(quiet, fd);
    if (quiet > 3) close(quiet);
  }
  watchedGroup = getpid();
  SetHandler(SIGUSR1, EndWatchedGroup);
  // Ended only by SIGKILL, from here or from the owner, never half-way by a terminal.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) SetHandler(s, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, SIGUSR1);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (getppid() != owner) EndWatchedGroup(0);  // the owner died before the request held

  const pid_t watchdog = getpid();
  int status = 0;
  // The first start reports a failure to the owner; a restart asked for by the helper
  // (the office does after it set up a new profile) runs with that pipe closed.
  for (int start = 0; start < kStarts; ++start) {
    const pid_t child = fork();
    if (child < 0) {
      if (start == 0) FailStart(errorPipe, errno);
      break;
    }
    if (child == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}) SetHandler(s, SIG_DFL);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != watchdog) _exit(127);
      if (start > 0) errorPipe = -1;
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (in < 0 || out < 0) FailStart(errorPipe, errno);
      if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) FailStart(errorPipe, errno);
      if (in > 2) close(in);
      if (out > 2) close(out);
      execve(program, argv, envp);
      FailStart(errorPipe, errno);
    }
    if (start == 0) close(errorPipe);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (restartStatus == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != restartStatus) break;
  }
  // Out of the group first, then the rest of it goes: whatever the helper left running.
  if (setpgid(0, ownerGroup) == 0) kill(-watchedGroup, SIGKILL);
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    SetHandler(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(127);
}

}  // namespace

ChildProcess ChildProcess::Start(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const std::filesystem::path& log,
                                 const std::vector<std::pair<std::string, std::string>>& overrides,
                                 int restartStatus) {
  // Everything the new processes need is made before fork: after it, no allocation.
  std::vector<char*> argv;
  std::string name = program.string();
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The environment as it is, each variable in `overrides` replaced or added.
  std::vector<std::string> extra;
  for (const auto& [key, value] : overrides) extra.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    const bool replaced = std::any_of(overrides.begin(), overrides.end(), [&](const auto& pair) {
      return std::strncmp(*e, pair.first.c_str(), pair.first.size()) == 0 &&
             (*e)[pair.first.size()] == '=';
    });
    if (!replaced) envp.push_back(*e);
  }
  for (auto& entry : extra) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string logPath = log.string();

  // Carries an errno from a start that failed; closed unread when the helper runs.
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  const pid_t owner = getpid();
  const pid_t ownerGroup = getpgrp();
  pid_t pid;
  int forkError;
  {
    EndingSignalsHeld held;  // tracked before an ending signal can see it
    pid = fork();
    if (pid == 0) {
      close(errorPipe[0]);
      RunWatchdog(name.c_str(), argv.data(), envp.data(), logPath.c_str(), owner, ownerGroup,
                  errorPipe[1], restartStatus);
    }
    forkError = errno;
    if (pid > 0) {
      setpgid(pid, pid);  // also here, so the group exists whichever process runs first
      TrackChildGroup(pid);
    }
  }
  close(errorPipe[1]);
  if (pid < 0) {
    close(errorPipe[0]);
    throw std::system_error(forkError, std::generic_category(), "fork");
  }
  ChildProcess process(pid);
  // The pipe ends when the helper's program runs (or it failed to start); a machine so
  // loaded that this takes longer than the bound gets a failed start, not a hang.
  const long long deadline = MonotonicMilliseconds() + kEndMilliseconds;
  pollfd end{errorPipe[0], POLLIN, 0};
  int ready;
  while ((ready = poll(&end, 1,
                       static_cast<int>(std::max(0LL, deadline - MonotonicMilliseconds())))) < 0 &&
         errno == EINTR) {
  }
  int error = ETIMEDOUT;
  ssize_t n = -1;
  if (ready > 0) {
    while ((n = read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
  }
  close(errorPipe[0]);
  if (ready <= 0 || n == static_cast<ssize_t>(sizeof error)) {
    process.Kill();
    throw std::system_error(error, std::generic_category(), "execve");
  }
  return process;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  Kill();
}

bool ChildProcess::HasEnded() {
  if (pid_ < 0) return true;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return false;
  if (r < 0 && errno == EINTR) return false;
  // Reaped, or no longer our child (ECHILD): either way it has ended. The watchdog killed
  // what the helper left on its way out; those may still be dying.
  status_ = status;
  Forget();
  return true;
}

void ChildProcess::Kill() {
  if (pid_ < 0) return;
  // The group id is the child's pid, and stays ours until the child is reaped.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  Wait();
}

int ChildProcess::Wait() {
  if (pid_ < 0) return status_;
  int status = 0;
  pid_t r = 0;
  // Bounded twice: a child that takes too long is killed, and one stuck in the kernel even
  // then is left unreaped rather than hang its owner.
  for (int round = 0; round < 2 && r <= 0; ++round) {
    if (round == 1) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
    }
    const long long deadline = MonotonicMilliseconds() + kEndMilliseconds;
    while ((r = waitpid(pid_, &status, WNOHANG)) == 0 || (r < 0 && errno == EINTR)) {
      if (MonotonicMilliseconds() >= deadline) break;
      SleepMilliseconds(2);
    }
    if (r < 0 && errno == ECHILD) break;  // reaped elsewhere: ended
  }
  status_ = r > 0 ? status : 0;
  Forget();
  return status_;
}

void ChildProcess::Forget() {
  // The group outlives its leader while a member lives: its files are in use till then.
  AwaitGroupEnd(pid_, kEndMilliseconds);
  ForgetChildGroup(pid_);
  pid_ = -1;
}

}  // namespace rimbalo

#endif  // _WIN32
