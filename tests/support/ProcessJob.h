#pragma once
#include <windows.h>

#include <string>

// The programs a Windows test starts, held in a job object: they and whatever they start end
// with the test, whether it passes, fails, or is itself killed at its time limit (the system
// closes its handle to the job then). Their windows are found by process, never by title
// alone: tests run side by side on one desktop and show windows of the same title.

namespace rimbalo::test {

class ProcessJob {
 public:
  ProcessJob() : job_(CreateJobObjectW(nullptr, nullptr)) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_)
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  ~ProcessJob() {
    if (!job_) return;
    TerminateJobObject(job_, 1);
    CloseHandle(job_);
  }
  ProcessJob(const ProcessJob&) = delete;
  ProcessJob& operator=(const ProcessJob&) = delete;

  // Starts `command` (its program first, quoted) in the job, on `desktop` unless that is
  // empty; the process handle, or nullptr.
  HANDLE Start(std::wstring command, std::wstring desktop = {}) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!desktop.empty()) startup.lpDesktop = desktop.data();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info))
      return nullptr;
    // In the job before it runs, so that what it starts is in the job too.
    if (!job_ || !AssignProcessToJobObject(job_, info.hProcess)) {
      TerminateProcess(info.hProcess, 1);
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
      return nullptr;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    return info.hProcess;
  }

  // Waits up to `limit` for every process of the job to have ended; true once they have.
  bool AllEndWithin(DWORD limitMs) const {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
      if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info,
                                     nullptr))
        return false;
      if (info.ActiveProcesses == 0) return true;
      if (GetTickCount64() > end) return false;
      Sleep(100);
    }
  }

 private:
  HANDLE job_;
};

// The visible top-level window of class `className` that process `pid` shows, or nullptr.
inline HWND WindowOfProcess(DWORD pid, const wchar_t* className) {
  struct Search {
    DWORD pid;
    const wchar_t* className;
    HWND found = nullptr;
  } search{pid, className};
  EnumWindows(
      [](HWND window, LPARAM param) {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s.pid || !IsWindowVisible(window)) return TRUE;
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) != s.className) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace rimbalo::test
