/*
 * Ties an application process to this program so that it can be ended in time. Claim goes from a
 * window to its process, opens it and tries to put it in a kill-on-close job. The constructor
 * lists the process handle in a registry shared by the program; the destructor unlists it, ends
 * what still runs and closes the handles. EndEveryInstance walks that registry under its mutex,
 * which is how the console handler, on a thread of its own, reaches the processes.
 */
#include "generate/com/InstanceProcess.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace rimbalo::com {
namespace {

constexpr DWORD kEndMilliseconds = 5000;

// The instances alive in this program, for the console's handler.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<HANDLE>& Registry() {
  static std::vector<HANDLE> processes;
  return processes;
}

struct ClassSearch {
  const wchar_t* windowClass;
  std::set<DWORD>* found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ClassSearch*>(data);
  wchar_t name[64];
  if (GetClassNameW(window, name, 64) > 0 && lstrcmpW(name, search->windowClass) == 0) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    if (id != 0) search->found->insert(id);
  }
  return TRUE;
}

BOOL WINAPI OnConsoleEvent(DWORD) {
  EndEveryInstance();
  return FALSE;  // the program then ends as it would have
}

}  // namespace

std::set<DWORD> ProcessesWithWindowClass(const wchar_t* windowClass) {
  std::set<DWORD> found;
  ClassSearch search{windowClass, &found};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return found;
}

std::unique_ptr<InstanceProcess> InstanceProcess::Claim(HWND window,
                                                        const std::set<DWORD>& runningBefore,
                                                        bool* refused) {
  *refused = false;
  DWORD id = 0;
  // Leaves `refused` false, so a window without a process can be told from a process that is off
  // limits.
  if (!window || !GetWindowThreadProcessId(window, &id) || id == 0) return nullptr;
  // A process that was there before the run asked for its instance is someone else's.
  if (id == GetCurrentProcessId() || runningBefore.count(id)) {
    *refused = true;
    return nullptr;
  }
  HANDLE process = OpenProcess(
      PROCESS_TERMINATE | PROCESS_SET_QUOTA | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
      FALSE, id);
  // Enough to end the process and wait for it, but without PROCESS_SET_QUOTA it cannot join the
  // job and runs without one.
  if (!process) process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (!process) return nullptr;
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Without the job the instance still ends with every run and on a console's events.
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, process)) {
      CloseHandle(job);
      job = nullptr;
    }
  }
  return std::unique_ptr<InstanceProcess>(new InstanceProcess(id, process, job));
}

InstanceProcess::InstanceProcess(DWORD id, HANDLE process, HANDLE job)
    : id_(id), process_(process), job_(job) {
  std::lock_guard lock(RegistryMutex());
  Registry().push_back(process_);
}

InstanceProcess::~InstanceProcess() {
  {
    // Unlisted before the handle is closed, or EndEveryInstance could use a closed or reused
    // handle value.
    std::lock_guard lock(RegistryMutex());
    auto& processes = Registry();
    processes.erase(std::remove(processes.begin(), processes.end(), process_), processes.end());
  }
  if (!HasEnded()) End();
  if (job_) CloseHandle(job_);
  CloseHandle(process_);
}

void InstanceProcess::End() {
  TerminateProcess(process_, 1);
  // TerminateProcess returns before the process is gone, hence the wait. For one that has already
  // ended it comes back at once.
  WaitForSingleObject(process_, kEndMilliseconds);
}

void InstanceProcess::AwaitEnd(DWORD milliseconds) {
  if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) End();
}

bool InstanceProcess::HasEnded() const {
  return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

void EndEveryInstance() {
  std::lock_guard lock(RegistryMutex());
  // All are told first, so that they die side by side while the second loop waits. The lock is
  // held throughout, so no destructor can close a listed handle in between.
  for (HANDLE process : Registry()) TerminateProcess(process, 1);
  for (HANDLE process : Registry()) WaitForSingleObject(process, kEndMilliseconds);
}

void EndInstancesOnConsoleEvents() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace rimbalo::com
