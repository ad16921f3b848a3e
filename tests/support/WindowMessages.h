#pragma once
#include <windows.h>

// Handling a Win32 window thread's messages as its message loop would.

namespace rimbalo::test {

// Handles whatever is queued for this thread, painting included.
inline void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Handles this thread's messages until `done` holds or 20 s have passed; whether it holds.
template <typename Done>
bool PumpUntil(Done done) {
  const ULONGLONG end = GetTickCount64() + 20000;
  while (!done() && GetTickCount64() < end) {
    PumpMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

// Handles this thread's messages for `ms` milliseconds.
inline void PumpFor(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    PumpMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

}  // namespace rimbalo::test
