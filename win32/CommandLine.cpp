/*
 * Turns a Windows command line into UTF-8 arguments and those into absolute paths, and writes text
 * back to wherever the program was started.
 */
#include "win32/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

#include "base/WideText.h"

namespace rimbalo::win32 {

std::vector<std::string> CommandLineArguments(const wchar_t* commandLine) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** split = CommandLineToArgvW(commandLine, &count);
  if (!split) return args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(split[i]));
  // One block holds both the pointers and the strings, so it is freed once, after the copies are
  // made.
  LocalFree(split);
  return args;
}

std::vector<std::filesystem::path> CommandLineFiles(const std::vector<std::string>& args,
                                                    const std::filesystem::path& currentDir) {
  std::vector<std::filesystem::path> files;
  for (const std::string& arg : args) {
    const std::filesystem::path named(WideFromUtf8(arg));
    // This works on the text alone and the file need not exist: in C:\work, "..\a.txt" becomes
    // C:\a.txt.
    files.push_back((named.is_absolute() ? named : currentDir / named).lexically_normal());
  }
  return files;
}

void WriteToStarter(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  bool console = false;
  // An output handle already present, such as a redirection, is used first. CONOUT$ can be opened
  // only once a console is attached.
  if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    console = true;
  }
  if (!out || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (console) CloseHandle(out);
}

}  // namespace rimbalo::win32
