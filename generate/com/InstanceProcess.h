#pragma once
#include <windows.h>

#include <memory>
#include <set>

namespace rimbalo::com {

// The class of the spreadsheet application's main window.
inline constexpr wchar_t kApplicationWindowClass[] = L"XLMAIN";

// The processes that show a top-level window of `windowClass` now: instances of the
// application already running, the user's among them.
std::set<DWORD> ProcessesWithWindowClass(const wchar_t* windowClass);

// The process of the application instance one run started, and only that one: found from
// the instance's own main window, never from a window's title or class. Put in a job
// object that ends it when the last handle to the job goes, so the instance cannot
// outlive this program however it ends; and listed for EndEveryInstance.
class InstanceProcess {
 public:
  // The process behind `window` when it is neither this program nor in `runningBefore`;
  // nullptr when it cannot be opened. `refused` tells that it was one of those.
  static std::unique_ptr<InstanceProcess> Claim(HWND window, const std::set<DWORD>& runningBefore,
                                                bool* refused);
  ~InstanceProcess();
  InstanceProcess(const InstanceProcess&) = delete;
  InstanceProcess& operator=(const InstanceProcess&) = delete;

  DWORD Id() const { return id_; }
  // Ends the process now and waits, bounded, until it is gone.
  void End();
  // Waits up to `milliseconds` for the process to end by itself, then ends it.
  void AwaitEnd(DWORD milliseconds);
  bool HasEnded() const;

 private:
  InstanceProcess(DWORD id, HANDLE process, HANDLE job);
  DWORD id_;
  HANDLE process_;
  HANDLE job_;
};

// Ends every instance of this program's runs still running: for a console that is closed
// or interrupted, whose program is about to end. Safe from any thread.
void EndEveryInstance();

// Makes Ctrl+C, Ctrl+Break and a closed console end every instance of this program's runs
// before the program ends as it would have.
void EndInstancesOnConsoleEvents();

}  // namespace rimbalo::com
