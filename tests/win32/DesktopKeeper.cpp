// Holds Wine's desktop for a whole test run. Started once ahead of the tests, it makes Wine
// start its desktop process with this program's output rather than a test's, whose pipe that
// process would keep open for as long as it runs, and keeps the desktop from ending between
// tests. Writes the file it is given once the desktop exists; ends when its input ends.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  GetDesktopWindow();
  if (argc > 1) {
    HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  }
  char buffer[256];
  DWORD read = 0;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(in, buffer, sizeof buffer, &read, nullptr) && read > 0) {
  }
  return 0;
}
