// The fake application in a process of its own, as the real one runs: a main window of
// the application's class, the application object marshalled into a file for the test to
// take, and a message loop that Application.Quit ends.
//
// fake_excel_server <marshal file> <log file> [<Object.Member>:<n>:<times>:<hang|reject>]...
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/WideText.h"
#include "tests/windows/FakeExcel.h"

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeMainWindow() {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  info.lpfnWndProc = WindowProc;
  info.hInstance = GetModuleHandleW(nullptr);
  info.lpszClassName = L"XLMAIN";
  RegisterClassExW(&info);
  return CreateWindowExW(0, L"XLMAIN", L"Excel", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// "Workbook.SaveAs:1:1:hang" → the failure it names.
rimbalo::test::FakeExcel::Failure ParseFailure(const std::string& text) {
  rimbalo::test::FakeExcel::Failure failure;
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(':', start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  failure.member = parts.at(0);
  failure.occurrence = std::stoi(parts.at(1));
  failure.times = std::stoi(parts.at(2));
  failure.hangs = parts.at(3) == "hang";
  if (!failure.hangs) failure.code = RPC_E_CALL_REJECTED;
  return failure;
}

bool WriteMarshalled(IDispatch* application, const std::wstring& file) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return false;
  bool written = false;
  if (SUCCEEDED(CoMarshalInterface(stream, IID_IDispatch, application, MSHCTX_LOCAL, nullptr,
                                   MSHLFLAGS_NORMAL))) {
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    const SIZE_T size = GlobalSize(memory);
    const void* bytes = GlobalLock(memory);
    // Written aside and renamed, so the test never reads half of it.
    const std::wstring partial = file + L".part";
    if (std::FILE* out = _wfopen(partial.c_str(), L"wb")) {
      written = std::fwrite(bytes, 1, size, out) == size;
      written = std::fclose(out) == 0 && written;
    }
    GlobalUnlock(memory);
    written = written && MoveFileW(partial.c_str(), file.c_str());
  }
  stream->Release();
  return written;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  rimbalo::test::FakeExcel excel;
  for (int i = 3; i < argc; ++i)
    excel.failures.push_back(ParseFailure(rimbalo::Utf8FromWide(argv[i])));
  excel.logFile = _wfopen(argv[2], L"w");
  excel.window = MakeMainWindow();
  excel.quitEndsLoop = true;
  IDispatch* application = excel.NewApplication();
  if (!WriteMarshalled(application, argv[1])) return 1;
  application->Release();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (excel.logFile) std::fclose(excel.logFile);
  DestroyWindow(excel.window);
  CoUninitialize();
  return 0;
}
