#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/ProcessJob.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rimbalo";
constexpr wchar_t kTitle[] = L"Rimbalo(売上高・経常利益グラフ作成ソフト)";

// The command line that starts `exe` with `arguments`.
std::wstring Command(const fs::path& exe, const std::wstring& arguments) {
  return L"\"" + exe.wstring() + L"\" " + arguments;
}

std::wstring TitleOf(HWND window) {
  wchar_t title[128] = {};
  GetWindowTextW(window, title, 128);
  return title;
}

// A shell folder of the current user.
fs::path ShellFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

// Waits for `process` to end and returns its exit code; STILL_ACTIVE after `limit`.
DWORD Finish(HANDLE process, std::chrono::milliseconds limit) {
  WaitForSingleObject(process, static_cast<DWORD>(limit.count()));
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

// Polls `done` every 100 ms until it holds or `limit` has passed.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The installer built on this machine: a path of the build machine is reached through
// Wine's drive Z:.
fs::path SetupProgram() {
  std::wstring path = fs::path(RIMBALO_SETUP).wstring();
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  return fs::path(path).make_preferred();
}

constexpr wchar_t kAppKey[] = L"Software\\Classes\\Applications\\Rimbalo.exe";
constexpr const wchar_t* kDataTypes[] = {L".csv", L".tsv", L".txt"};

// Whether HKEY_CURRENT_USER has `key`.
bool HasKey(const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return false;
  RegCloseKey(opened);
  return true;
}

// A text value of HKEY_CURRENT_USER, or "(none)".
std::wstring TextValue(const std::wstring& key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return L"(none)";
  return value;
}

TEST(Installer, InstallsForTheUserStartsAndUninstalls) {
  const fs::path dir = ShellFolder(CSIDL_LOCAL_APPDATA) / "Programs" / "Rimbalo";
  const fs::path shortcut = ShellFolder(CSIDL_PROGRAMS) / "Rimbalo.lnk";

  // Whatever the installer, the program and the uninstaller start ends with the test.
  rimbalo::test::ProcessJob job;
  HANDLE setup = job.Start(Command(SetupProgram(), L"/S"));
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(Finish(setup, 120s), 0u);
  for (const char* name :
       {"Rimbalo.exe", "rimbalo-batch.exe", "Org.xlsx", "sample.csv", "uninstall.exe"})
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
  EXPECT_TRUE(fs::is_regular_file(shortcut));
  wchar_t name[64] = {};
  DWORD size = sizeof name;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"DisplayName", RRF_RT_REG_SZ, nullptr,
                         name, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, L"Rimbalo");
  // Offered under "Open with" for the data files, each file type's default left alone.
  EXPECT_EQ(TextValue(std::wstring(kAppKey) + L"\\shell\\open\\command", nullptr),
            L"\"" + (dir / "Rimbalo.exe").wstring() + L"\" \"%1\"");
  for (const wchar_t* type : kDataTypes) {
    EXPECT_EQ(TextValue(std::wstring(kAppKey) + L"\\SupportedTypes", type), L"") << type;
    EXPECT_TRUE(
        HasKey(std::wstring(L"Software\\Classes\\") + type + L"\\OpenWithList\\Rimbalo.exe"))
        << type;
    EXPECT_EQ(TextValue(std::wstring(L"Software\\Classes\\") + type, nullptr), L"(none)") << type;
  }

  // The installed program opens its window, then closes as from the close box.
  const auto started = std::chrono::steady_clock::now();
  HANDLE program = job.Start(Command(dir / "Rimbalo.exe", L""));
  ASSERT_NE(program, nullptr);
  // Its own window: the window's tests beside this one show windows of the same title.
  const DWORD pid = GetProcessId(program);
  HWND window = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] { return (window = rimbalo::test::WindowOfProcess(pid, L"#32770")) != nullptr; }, 60s));
  const auto shown = std::chrono::steady_clock::now();
  std::printf("start-up until the window exists: %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(shown - started).count()));
  if (window) EXPECT_EQ(TitleOf(window), kTitle);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(Finish(program, 30s), 0u);

  // This process works in the folder until the uninstaller has deleted its files, as a
  // program started from there may while it closes: the empty folder still goes.
  const fs::path workingFolder = fs::current_path();
  fs::current_path(dir);
  HANDLE uninstall = job.Start(Command(dir / "uninstall.exe", L"/S"));
  ASSERT_NE(uninstall, nullptr);
  WaitFor([&] { return !fs::exists(dir / "uninstall.exe"); }, 60s);
  std::this_thread::sleep_for(1s);
  fs::current_path(workingFolder);
  Finish(uninstall, 60s);
  // The uninstaller runs on from a copy of itself; wait for it to have cleaned up.
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(dir); }, 60s));
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_FALSE(HasKey(kUninstallKey));
  EXPECT_FALSE(HasKey(kAppKey));
  for (const wchar_t* type : kDataTypes)
    EXPECT_FALSE(
        HasKey(std::wstring(L"Software\\Classes\\") + type + L"\\OpenWithList\\Rimbalo.exe"))
        << type;
  EXPECT_TRUE(job.AllEndWithin(30000)) << "a process the test started still runs";
}

}  // namespace
