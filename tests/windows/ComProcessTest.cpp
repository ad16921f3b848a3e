// The backend over COM against the fake application in a process of its own: a call that
// never returns, a run stopped meanwhile, a Quit rejected for good, the program ended
// while its instance hangs, and a user's own instance beside the run's.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ComInit.h"
#include "base/WideText.h"
#include "generate/RunProgress.h"
#include "generate/SpreadsheetJob.h"
#include "generate/com/ComBackend.h"
#include "generate/com/InstanceProcess.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "tests/generate/TestTable.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingProgress.h"
#include "tests/windows/FakeProcess.h"

namespace rimbalo::test {
namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

// Names the environment variable that carries the path of the file where the child writes its
// fake's process id. Without it, ComHost skips itself.
constexpr char kHostPidFile[] = "RIMBALO_COM_HOST_PID_FILE";

// Whoever calls this owns the folder; the fixture removes its own when the test ends.
std::filesystem::path FreshFolder() {
  static std::atomic<int> counter{0};
  const auto path = std::filesystem::temp_directory_path() /
                    ("rimbalo-comproc-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(counter++));
  std::filesystem::create_directories(path);
  return path;
}

// Fits only strings without fields to fill, as the id is formatted with no arguments; messages
// with a number or a name are looked up with those filled in.
bool Contains(const std::string& text, int id) {
  return text.find(FormatString(id, {})) != std::string::npos;
}

// Waits, bounded, until the fake has received a call whose line contains `what`.
bool AwaitCall(const FakeProcess& fake, const std::string& what) {
  // The fake runs in another process, so its log is polled every 20 ms for at most 30 seconds. On
  // false the caller still has to end its run and join its thread.
  const ULONGLONG end = GetTickCount64() + 30000;
  while (GetTickCount64() < end) {
    for (const std::string& line : fake.Log())
      if (line.find(what) != std::string::npos) return true;
    Sleep(20);
  }
  return false;
}

class ComProcessJob : public ::testing::Test {
 protected:
  // The limits are cut to a few seconds so that a hanging call ends soon. A test that needs others
  // changes options before it calls BackendOn.
  ComProcessJob() {
    EnsureComInitialised();
    folder = FreshFolder();
    settings.TemplatePath = folder / "Org.xlsx";
    settings.OutputFolder = folder;
    settings.NowText = "2022年11月現在";
    settings.FirstMon = 4;
    settings.Houhou = Arrangement::PerCompany;
    settings.FileType = OutputKind::Workbook;
    options.limits.call = milliseconds(3000);
    options.limits.lengthyCall = milliseconds(3000);
    options.limits.busy = milliseconds(1000);
    options.limits.afterStop = milliseconds(1000);
    options.limits.afterQuit = milliseconds(5000);
  }
  ~ComProcessJob() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The factory holds the fake by reference, so the fake has to outlive the backend; the tests
  // declare it first.
  com::ComBackend BackendOn(FakeProcess& fake) {
    return com::ComBackend([&fake] { return fake.TakeApplication(); }, options);
  }

  // Takes the progress as an argument so that a test can pass a RunProgress, through which a stop
  // reaches the job.
  int Run(SpreadsheetBackend& backend, const CompanyTable& table, Progress& bar) {
    settings.CheckedCount = table.CheckedCount();
    return RunSpreadsheetJob(backend, table, settings, messages, bar);
  }

  bool Made(const std::string& name) const {
    return std::filesystem::exists(folder / WideFromUtf8(name));
  }

  std::filesystem::path folder;
  GenerationSettings settings;
  com::ComOptions options;
  RecordingMessages messages;
  RecordingProgress progress;
};

TEST_F(ComProcessJob, CallThatNeverReturnsEndsTheInstanceWithinItsLimitAndKeepsWhatWasMade) {
  // Member, first call, number of calls, behaviour: the second SaveAs hangs, so A is saved, B is
  // in hand and C is never begun.
  FakeProcess fake({"Workbook.SaveAs:2:1:hang"});
  com::ComBackend backend = BackendOn(fake);
  const CompanyTable table = MakeTable({{"A", "甲"}, {"B", "乙"}, {"C", "丙"}});
  const ULONGLONG started = GetTickCount64();
  EXPECT_EQ(Run(backend, table, progress), 0);
  // The call limit is 3 seconds; the wide margin allows for a slow machine.
  EXPECT_LT(GetTickCount64() - started, 20000u);
  EXPECT_TRUE(fake.AwaitEnd(5000));

  EXPECT_TRUE(Made("A_甲.xlsx"));
  EXPECT_FALSE(Made("B_乙.xlsx"));
  EXPECT_FALSE(Made("C_丙.xlsx"));
  // Nothing asked of it after the call that hung.
  EXPECT_NE(fake.Log().back().find("Workbook.SaveAs"), std::string::npos);
  ASSERT_EQ(messages.shown.size(), 1u);
  const std::string& text = messages.shown[0].text;
  // The 3 is the call limit of 3000 ms in seconds.
  EXPECT_NE(text.find(FormatString(msg::kExcelNotAnswering, {"3"})), std::string::npos) << text;
  EXPECT_NE(text.find(FormatString(msg::kCompanyInHand, {"B_乙"})), std::string::npos) << text;
  EXPECT_TRUE(Contains(text, msg::kMadeFilesKept)) << text;
}

TEST_F(ComProcessJob, StopWhileACallHangsEndsTheInstanceSoonAfter) {
  // With ten minutes allowed for a call, only the stop can end this run within the time checked
  // below.
  options.limits.call = options.limits.lengthyCall = milliseconds(600000);
  FakeProcess fake({"Range.Value2:1:1:hang"});
  com::ComBackend backend = BackendOn(fake);
  const CompanyTable table = MakeTable({{"A", "甲"}, {"B", "乙"}});
  StopRequest stop;
  RunProgress bar(progress, stop, 2, settings.Houhou, settings.FileType);
  int result = -1;
  std::thread job([&] { result = Run(backend, table, bar); });
  // Kept and checked after the join: an ASSERT that returned here would destroy a thread still
  // joinable, which ends the program. The stop is requested either way, so the join does not wait
  // on a run nobody stopped.
  const bool hanging = AwaitCall(fake, "Value2");
  stop.Request();
  const ULONGLONG stopped = GetTickCount64();
  job.join();
  EXPECT_TRUE(hanging);
  EXPECT_LT(GetTickCount64() - stopped, 10000u);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fake.AwaitEnd(5000));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(Contains(messages.shown[0].text, msg::kExcelEndedOnStop)) << messages.shown[0].text;
  EXPECT_NE(messages.shown[0].text.find("A_甲"), std::string::npos);
}

TEST_F(ComProcessJob, QuitRejectedForGoodStillEndsTheInstance) {
  // 100000 rejections outlast the busy limit of one second, which makes the refusal final for this
  // run.
  FakeProcess fake({"Application.Quit:1:100000:reject"});
  com::ComBackend backend = BackendOn(fake);
  // The result is 0 although A's workbook was made, because the failure came after the save.
  EXPECT_EQ(Run(backend, MakeTable({{"A", "甲"}}), progress), 0);
  EXPECT_TRUE(fake.AwaitEnd(5000));
  EXPECT_TRUE(Made("A_甲.xlsx"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find(FormatString(msg::kExcelBusy, {"1"})), std::string::npos)
      << messages.shown[0].text;
}

TEST_F(ComProcessJob, AUsersOwnInstanceIsNeverTouched) {
  // The user's instance, with its main window, running before any run.
  FakeProcess users;
  com::DispatchRef usersApplication = users.TakeApplication();
  ASSERT_TRUE(usersApplication);
  {
    // A run whose own instance hangs and is ended.
    FakeProcess ours({"Workbook.SaveAs:1:1:hang"});
    com::ComBackend backend = BackendOn(ours);
    EXPECT_EQ(Run(backend, MakeTable({{"A", "甲"}}), progress), 0);
    EXPECT_TRUE(ours.AwaitEnd(5000));
  }
  EXPECT_TRUE(users.Running());
  // Taking the application leaves no line in the log, so an empty log means no run has called this
  // instance.
  EXPECT_TRUE(users.Log().empty());

  // Handed the user's instance in place of a new one, the run asks it for its window only.
  messages.shown.clear();
  // The lambda returns another reference to the same application, so the run meets an instance it
  // did not start.
  com::ComBackend handed([&] { return usersApplication; }, options);
  EXPECT_EQ(Run(handed, MakeTable({{"A", "甲"}}), progress), 0);
  EXPECT_EQ(messages.Texts(), Lines{FormatString(msg::kExcelNotStarted, {}) + "\n" +
                                    FormatString(msg::kNotOurInstance, {})});
  // Gives a wrongly sent end half a second to take effect before the instance is looked at again.
  Sleep(500);
  EXPECT_TRUE(users.Running());
  EXPECT_EQ(users.Log(), Lines{"Application.Hwnd get()"});
}

TEST_F(ComProcessJob, EndingEveryInstanceAsAConsoleEventDoesEndsAHangingRun) {
  options.limits.call = options.limits.lengthyCall = milliseconds(600000);
  FakeProcess fake({"Range.Value2:1:1:hang"});
  com::ComBackend backend = BackendOn(fake);
  const CompanyTable table = MakeTable({{"A", "甲"}});
  int result = -1;
  std::thread job([&] { result = Run(backend, table, progress); });
  const bool hanging = AwaitCall(fake, "Value2");
  // Called from outside the job's thread, which is still inside the hanging call; the job then
  // reports the application as lost.
  com::EndEveryInstance();
  job.join();
  EXPECT_TRUE(hanging);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fake.AwaitEnd(1000));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(Contains(messages.shown[0].text, msg::kExcelLost)) << messages.shown[0].text;
}

// Run only as the child of InstanceEndsWithTheProgramThatStartedIt: a run that hangs on
// its first cell until this program is ended from outside.
TEST(ComHost, RunThatHangsUntilItsProgramIsEnded) {
  // Set only in the child, so an ordinary pass over all tests skips this one instead of hanging.
  const char* pidFile = std::getenv(kHostPidFile);
  if (!pidFile) GTEST_SKIP() << "the child of InstanceEndsWithTheProgramThatStartedIt";
  EnsureComInitialised();
  auto* fake = new FakeProcess({"Range.Value2:1:1:hang"});  // never ended by this program
  // The main thread will be stuck in the hanging call, so another one reports the id, and only
  // once the call has arrived. That tells the parent the run is really hanging.
  std::thread tell([fake, file = std::string(pidFile)] {
    if (AwaitCall(*fake, "Value2")) std::ofstream(file) << fake->Id();
  });
  tell.detach();
  GenerationSettings settings;
  settings.TemplatePath = std::filesystem::temp_directory_path() / "Org.xlsx";
  settings.OutputFolder = FreshFolder();
  settings.CheckedCount = 1;
  RecordingMessages messages;
  RecordingProgress progress;
  com::ComBackend backend([fake] { return fake->TakeApplication(); });
  RunSpreadsheetJob(backend, MakeTable({{"A", "甲"}}), settings, messages, progress);
}

TEST(ComInstance, EndsWithTheProgramThatStartedIt) {
  const std::filesystem::path pidFile = FreshFolder() / "pid";
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Starts this same test program again, limited to the ComHost tests.
  std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=ComHost.*";
  // The child inherits the variable when it is created. It is removed right after, before the
  // ASSERT can return, so ComHost still skips in this process.
  SetEnvironmentVariableW(WideFromUtf8(kHostPidFile).c_str(), pidFile.wstring().c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableW(WideFromUtf8(kHostPidFile).c_str(), nullptr);
  ASSERT_TRUE(started);
  CloseHandle(child.hThread);

  DWORD fakeId = 0;
  for (const ULONGLONG end = GetTickCount64() + 30000; fakeId == 0 && GetTickCount64() < end;) {
    std::ifstream(pidFile) >> fakeId;
    Sleep(20);
  }
  // Opened while the child still runs: the handle keeps naming this process even if its id is used
  // again after it ends.
  HANDLE fake = fakeId ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, fakeId) : nullptr;
  // Ends the child without running its destructors, so its own cleanup cannot be what ends the
  // fake.
  TerminateProcess(child.hProcess, 1);
  WaitForSingleObject(child.hProcess, 10000);
  CloseHandle(child.hProcess);
  ASSERT_NE(fake, nullptr);
  const bool ended = WaitForSingleObject(fake, 10000) == WAIT_OBJECT_0;
  // Keeps a fake that outlived its program from staying behind after the test has failed.
  if (!ended) TerminateProcess(fake, 1);
  CloseHandle(fake);
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace rimbalo::test
