#include "generate/pdf/ChildProcess.h"

#include "base/Utf8Path.h"

#ifdef _WIN32
#include <windows.h>

#include <system_error>
#include <utility>

namespace rimbalo {
namespace {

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

[[noreturn]] void ThrowLastError(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

ChildProcess ChildProcess::Start(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::filesystem::path& log,
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  (void)overrides;  // LibreOffice on Windows reads no fontconfig file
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
                     CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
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
}

int ChildProcess::Wait() {
  if (!process_) return status_;
  WaitForSingleObject(process_, INFINITE);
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
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

extern char** environ;

namespace rimbalo {
namespace {

// Throws std::system_error for a posix_spawn* result that is not 0.
void Check(int result, const char* what) {
  if (result != 0) throw std::system_error(result, std::generic_category(), what);
}

// Owns the attribute and file-action objects of one posix_spawn call.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    Check(posix_spawnattr_init(&attr), "posix_spawnattr_init");
    if (int r = posix_spawn_file_actions_init(&actions); r != 0) {
      posix_spawnattr_destroy(&attr);
      Check(r, "posix_spawn_file_actions_init");
    }
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

ChildProcess ChildProcess::Start(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::filesystem::path& log,
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  SpawnSetup setup;
  // Own process group: a time-out kill reaches the office suite's worker process too.
  Check(posix_spawnattr_setpgroup(&setup.attr, 0), "posix_spawnattr_setpgroup");
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  Check(posix_spawnattr_setsigmask(&setup.attr, &none), "posix_spawnattr_setsigmask");
  Check(posix_spawnattr_setsigdefault(&setup.attr, &defaults), "posix_spawnattr_setsigdefault");
  Check(posix_spawnattr_setflags(
            &setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
        "posix_spawnattr_setflags");
  Check(posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0),
        "posix_spawn_file_actions_addopen");
  Check(posix_spawn_file_actions_addopen(&setup.actions, 1, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600),
        "posix_spawn_file_actions_addopen");
  Check(posix_spawn_file_actions_adddup2(&setup.actions, 1, 2), "posix_spawn_file_actions_adddup2");

  std::vector<char*> argv;
  std::string name = program.string();
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The environment as it is, each variable in `overrides` replaced or added.
  std::vector<std::string> extra;
  for (const auto& [name, value] : overrides) extra.push_back(name + "=" + value);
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

  pid_t pid = -1;
  Check(posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data()),
        "posix_spawn");
  return ChildProcess(pid);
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
  // Reaped, or no longer our child (ECHILD): either way it has ended.
  status_ = status;
  pid_ = -1;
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
  pid_t r;
  do {
    r = waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  status_ = r < 0 ? 0 : status;
  pid_ = -1;
  return status_;
}

}  // namespace rimbalo

#endif  // _WIN32
