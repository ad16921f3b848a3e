/*
 * Starts a real shell with a changed environment and reads back what it saw: the temporary folder
 * must be the one given, while a variable set in this process must still arrive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Utf8Path.h"
#include "generate/pdf/ChildProcess.h"
#include "tests/support/TempFolder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace rimbalo {
namespace {

TEST(ChildProcess, KeepsItsTemporaryFilesWhereToldAndTheRestOfTheEnvironment) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "rimbalo-child-environment";
  fs::create_directories(folder);
  const fs::path log = folder / "out.txt";
#ifdef _WIN32
  SetEnvironmentVariableW(L"RIMBALO_TEST_KEPT", L"kept");
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const fs::path program = fs::path(system) / "cmd.exe";
  const std::vector<std::string> args = {"/c", "echo %TMP%;%TEMP%;%RIMBALO_TEST_KEPT%"};
#else
  setenv("RIMBALO_TEST_KEPT", "kept", 1);
  const fs::path program = "/bin/sh";
  // TMPDIR is printed twice so the line has the same three fields as the Windows one, with TMP and
  // TEMP.
  const std::vector<std::string> args = {"-c", "echo \"$TMPDIR;$TMPDIR;$RIMBALO_TEST_KEPT\""};
#endif
  {
    // Ended and let go before the folder goes: Windows keeps the log open while it lives.
    ChildProcess child =
        ChildProcess::Start(program, args, log, TemporaryFolderEnvironment(folder / "tmp"));
    // The output is complete only once the child has ended.
    child.Wait();
  }
  const std::string temp = PathToUtf8(folder / "tmp");
  // Compares the first line without its ending, which differs between the two shells.
  EXPECT_EQ(test::ReadText(log).substr(0, test::ReadText(log).find_first_of("\r\n")),
            temp + ";" + temp + ";kept");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace rimbalo
