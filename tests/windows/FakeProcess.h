#pragma once
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generate/com/DispatchRef.h"

namespace rimbalo::test {

// The fake application started in a process of its own (fake_excel_server), reached over
// COM as the real one is. `behaviours` as the server takes them, e.g.
// "Workbook.SaveAs:2:1:hang" (the second SaveAs never returns) or
// "Application.Quit:1:1000:reject" (Quit rejected as busy, again and again).
class FakeProcess {
 public:
  explicit FakeProcess(const std::vector<std::string>& behaviours = {});
  // Ends the process if it still runs.
  ~FakeProcess();
  FakeProcess(const FakeProcess&) = delete;
  FakeProcess& operator=(const FakeProcess&) = delete;

  // The application object, for this thread's apartment; empty when the server did not
  // hand it out in time. Once only.
  com::DispatchRef TakeApplication();
  DWORD Id() const { return id_; }
  bool Running() const;
  // Waits up to `milliseconds` for the process to end; true once it has.
  bool AwaitEnd(DWORD milliseconds) const;
  // The calls the fake received, one line each, as FakeExcel logs them.
  std::vector<std::string> Log() const;

 private:
  std::filesystem::path marshalled_;
  std::filesystem::path log_;
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

}  // namespace rimbalo::test
