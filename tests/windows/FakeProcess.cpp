/*
 * Runs the fake server as a child process and talks to it through two temporary files and the
 * process handle. The constructor puts both file names on the command line, TakeApplication waits
 * for the marshalled object in the first, and Log reads the second afresh at each call. The thread
 * that takes the application must have initialised COM.
 */
#include "tests/windows/FakeProcess.h"

#include <objbase.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "base/WideText.h"

namespace rimbalo::test {

FakeProcess::FakeProcess(const std::vector<std::string>& behaviours) {
  // With the process id, the counter keeps file names apart between fakes of one test run and
  // between runs side by side.
  static std::atomic<int> counter{0};
  const std::wstring stem =
      L"rimbalo-fake-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
  marshalled_ = std::filesystem::temp_directory_path() / (stem + L".objref");
  log_ = std::filesystem::temp_directory_path() / (stem + L".log");
  std::wstring line = L"\"" + WideFromUtf8(RIMBALO_FAKE_SERVER) + L"\" \"" + marshalled_.wstring() +
                      L"\" \"" + log_.wstring() + L"\"";
  for (const std::string& b : behaviours) line += L" " + WideFromUtf8(b);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write to the command line, hence the mutable buffer. If it fails, process_
  // stays null and Running is false.
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &info)) {
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
  }
}

FakeProcess::~FakeProcess() {
  if (process_) {
    TerminateProcess(process_, 1);
    // Termination is asynchronous; waiting lets the server's open log close before it is removed.
    WaitForSingleObject(process_, 5000);
    CloseHandle(process_);
  }
  std::error_code ignored;
  std::filesystem::remove(marshalled_, ignored);
  std::filesystem::remove(log_, ignored);
}

com::DispatchRef FakeProcess::TakeApplication() {
  const ULONGLONG end = GetTickCount64() + 30000;
  std::error_code error;
  // The server renames the finished file into place, so existing means complete. A server that has
  // died ends the wait early.
  while (!std::filesystem::exists(marshalled_, error) && GetTickCount64() < end && Running())
    Sleep(20);
  std::ifstream in(marshalled_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return {};
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  // Unmarshalling reads from the current position, which the write left at the end.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  IDispatch* application = nullptr;
  CoUnmarshalInterface(stream, IID_IDispatch, reinterpret_cast<void**>(&application));
  stream->Release();
  return com::DispatchRef::Adopt(application);
}

bool FakeProcess::Running() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool FakeProcess::AwaitEnd(DWORD milliseconds) const {
  return !process_ || WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
}

std::vector<std::string> FakeProcess::Log() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace rimbalo::test
