// Every text of the Win32 windows against the room Windows gives its control, for one case
// of the table of faces × scales × locales. The case comes from the environment CTest sets:
// RIMBALO_FACE, the installed face that the dialogs' faces are mapped to, RIMBALO_SCALE,
// the display scale, and LANG. Font mapping and scale are per-user settings that a program
// reads as it starts: this process sets them in the registry of a Wine prefix kept for the
// check, then starts itself (--measure) on a 1280×800 desktop to open the windows and
// write down what it finds. A failure names each cut text.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <shellapi.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/WideText.h"
#include "dialog/ColumnHeader.h"
#include "res/Ids.h"
#include "tests/settings/MemoryProfile.h"
#include "tests/support/ProcessJob.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/WindowMessages.h"
#include "win32/HelpAbout.h"
#include "win32/TextRoom.h"
#include "win32/Win32MainWindow.h"

namespace rimbalo::win32 {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kDesktop[] = L"RimbaloTextRoom";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// --- The measuring child ---------------------------------------------------------------

// `text` in brackets, its first line only and that cut short: enough to know the control.
std::string Quoted(const std::wstring& text) {
  std::wstring shown = text.substr(0, text.find_first_of(L"\r\n"));
  if (shown.size() > 24) shown = shown.substr(0, 24) + L"…";
  return "「" + Utf8FromWide(shown) + "」";
}

// Each control of `dialog` whose text needs more room than it has, that lies outside the
// dialog's client area or draws in another font than the dialog's; and the dialog itself
// where its frame is off the work area.
std::string Faults(HWND dialog, const std::string& name) {
  std::ostringstream out;
  RECT client{};
  GetClientRect(dialog, &client);
  const LRESULT font = SendMessageW(dialog, WM_GETFONT, 0, 0);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    const TextRoomNeed need = RoomForText(c);
    if (need.width > 0 && SendMessageW(c, WM_GETFONT, 0, 0) != font) {
      out << name << ": control " << GetDlgCtrlID(c) << " " << Quoted(WindowText(c))
          << " draws in another font than the window\n";
    }
    RECT r{};
    GetWindowRect(c, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (need.width > width || need.height > height) {
      out << name << ": " << Quoted(WindowText(c)) << " needs " << need.width << "×" << need.height
          << " px, has " << width << "×" << height << "\n";
    }
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) {
      out << name << ": control " << GetDlgCtrlID(c) << " " << Quoted(WindowText(c))
          << " lies outside the window\n";
    }
  }
  RECT window{};
  GetWindowRect(dialog, &window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  if (window.left < work.left || window.top < work.top || window.right > work.right ||
      window.bottom > work.bottom) {
    out << name << ": window " << window.right - window.left << "×" << window.bottom - window.top
        << " at " << window.left << "," << window.top << " is off the screen's "
        << work.right - work.left << "×" << work.bottom - work.top << "\n";
  }
  return out.str();
}

// Each header of the list narrower than its text and the header's margins.
std::string CutHeaders(HWND list) {
  std::ostringstream out;
  HWND header = ListView_GetHeader(list);
  HDC dc = GetDC(header);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
  const int margins = 6 * GetSystemMetrics(SM_CXEDGE);
  for (int i = 0; i < Header_GetItemCount(header); ++i) {
    wchar_t text[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = text;
    item.cchTextMax = 64;
    Header_GetItem(header, i, &item);
    RECT r{};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    if (r.right + margins > item.cxy) {
      out << "list header " << Quoted(text) << " needs " << r.right + margins << " px, has "
          << item.cxy << "\n";
    }
  }
  SelectObject(dc, old);
  ReleaseDC(header, dc);
  return out.str();
}

// The full name of the face `window` draws with: the face the system found, where the
// family name would be the one asked for.
std::string FaceOf(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  std::string face;
  if (UINT size = GetOutlineTextMetricsW(dc, 0, nullptr)) {
    std::vector<char> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (GetOutlineTextMetricsW(dc, size, metrics)) {
      face = Utf8FromWide(reinterpret_cast<const wchar_t*>(
          buffer.data() + reinterpret_cast<uintptr_t>(metrics->otmpFullName)));
    }
  }
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return face;
}

// While `show` runs a modal window of this thread over `owner`, another thread hands it to
// `look` and then closes it.
void WhileShown(void (*show)(HWND), HWND owner, const std::function<void(HWND)>& look) {
  struct Search {
    HWND owner;
    HWND found = nullptr;
  } search{owner};
  const DWORD thread = GetCurrentThreadId();
  std::thread watcher([&] {
    // A thread starts on the default desktop, which may not be the process's.
    SetThreadDesktop(GetThreadDesktop(thread));
    for (int i = 0; i < 400 && !search.found; ++i) {
      Sleep(50);
      EnumThreadWindows(
          thread,
          [](HWND hwnd, LPARAM lp) {
            auto& s = *reinterpret_cast<Search*>(lp);
            wchar_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            if (hwnd == s.owner || std::wstring(name) != L"#32770" || !IsWindowVisible(hwnd))
              return TRUE;
            s.found = hwnd;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&search));
    }
    if (!search.found) return;
    Sleep(300);
    look(search.found);
    PostMessageW(search.found, WM_CLOSE, 0, 0);
  });
  show(owner);
  watcher.join();
}

// Opens the main window over a one-company file, then About and Help over it, and writes
// what it finds to `report`: the face and scale it got, the screen, then one line a fault.
int Measure(const fs::path& report) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  const fs::path folder = fs::path(report).replace_extension(".exe-folder");
  fs::create_directories(folder);
  {
    std::ofstream data(folder / "sample.csv", std::ios::binary);
    data << "1001,株式会社サンプル商事";
    for (int c = 2; c < 74; ++c) data << "," << 123456789 + c;
    data << "\r\n";
  }
  MemoryProfile profile;
  test::RecordingMessages messages{MessageAnswer::No};
  Win32MainWindowServices services(profile);
  services.messages = &messages;
  services.executableDir = folder;
  std::ostringstream out;
  {
    Win32MainWindow window(std::move(services));
    HWND hwnd = window.Create(GetModuleHandleW(nullptr));
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    test::PumpFor(300);
    out << "face " << FaceOf(hwnd) << "\n";
    out << "dpi " << GetDpiForWindow(hwnd) << "\n";
    out << "screen " << GetSystemMetrics(SM_CXSCREEN) << "×" << GetSystemMetrics(SM_CYSCREEN)
        << "\n";
    out << Faults(hwnd, "main window");
    HWND list = GetDlgItem(hwnd, main_dialog::kList);
    if (ListView_GetItemCount(list) != 1) out << "main window: the company list was not loaded\n";
    out << CutHeaders(list);
    // A run's count is written on the bar in the window's font.
    const int line = LineHeight(hwnd);
    RECT bar{};
    GetClientRect(GetDlgItem(hwnd, main_dialog::kProgress), &bar);
    if (bar.bottom < line) {
      out << "main window: the bar is " << bar.bottom << " px tall, a line " << line << "\n";
    }
    // The size it was fitted to is its smallest: asked for half of it, it keeps it whole.
    RECT opened{};
    GetWindowRect(hwnd, &opened);
    const int width = opened.right - opened.left, height = opened.bottom - opened.top;
    MINMAXINFO limits{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    if (limits.ptMinTrackSize.x != width || limits.ptMinTrackSize.y != height) {
      out << "main window: opened " << width << "×" << height << ", smallest "
          << limits.ptMinTrackSize.x << "×" << limits.ptMinTrackSize.y << "\n";
    }
    SetWindowPos(hwnd, nullptr, 0, 0, width / 2, height / 2, SWP_NOMOVE | SWP_NOZORDER);
    test::PumpFor(100);
    RECT shrunk{};
    GetWindowRect(hwnd, &shrunk);
    if (shrunk.right - shrunk.left != width || shrunk.bottom - shrunk.top != height) {
      out << "main window: opened " << width << "×" << height << ", made "
          << shrunk.right - shrunk.left << "×" << shrunk.bottom - shrunk.top << "\n";
    }
    WhileShown(ShowAboutDialog, hwnd, [&](HWND about) { out << Faults(about, "About"); });
    WhileShown(ShowHelpDialog, hwnd, [&](HWND help) { out << Faults(help, "Help"); });
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::ofstream(report, std::ios::binary) << out.str() << "end\n";
  return 0;
}

// --- The case: settings, the child, its report ------------------------------------------

void SetValue(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& text) {
  RegSetKeyValueW(root, key, name, REG_SZ, text.c_str(),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetValue(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value) {
  RegSetKeyValueW(root, key, name, REG_DWORD, &value, sizeof value);
}

// Maps every face the dialogs may ask for to `face`, sets the display's DPI and the size of
// the check's own desktop.
void SetUpCase(const std::wstring& face, DWORD dpi) {
  for (const wchar_t* asked :
       {L"ＭＳ Ｐゴシック", L"ＭＳ ゴシック", L"MS UI Gothic", L"MS Shell Dlg", L"MS Shell Dlg 2"})
    SetValue(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", asked, face);
  SetValue(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", dpi);
  SetValue(HKEY_LOCAL_MACHINE,
           L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts", L"LogPixels",
           dpi);
  SetValue(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", kDesktop,
           std::to_wstring(kScreenWidth) + L"x" + std::to_wstring(kScreenHeight));
}

// Starts this program with --measure on the check's desktop and returns its report.
std::string RunMeasuringChild() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const fs::path report =
      fs::path(temp) / ("rimbalo-text-room-" + std::to_string(GetCurrentProcessId()) + ".txt");
  fs::remove(report);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --measure \"" + report.wstring() + L"\"";
  // In a job, so that it ends with this process even when that is killed at its time limit.
  test::ProcessJob job;
  HANDLE process = job.Start(command, kDesktop);
  if (!process) return "could not start the measuring process\n";
  const DWORD waited = WaitForSingleObject(process, 120000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process, 1);
  CloseHandle(process);
  std::ifstream in(report, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(report);
  if (waited != WAIT_OBJECT_0) text += "the measuring process did not end within 2 minutes\n";
  return text;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// `text` in lower case without spaces, as full names write a family.
std::string Squeezed(const std::string& text) {
  std::string squeezed;
  for (char c : text) {
    if (c != ' ') squeezed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return squeezed;
}

// Takes the line starting with `key` out of `report`; its value.
std::string TakeLine(std::string& report, const std::string& key) {
  const size_t at = report.find(key + " ");
  if (at == std::string::npos) return {};
  const size_t end = report.find('\n', at);
  std::string value = report.substr(at + key.size() + 1, end - at - key.size() - 1);
  report.erase(at, end - at + 1);
  return value;
}

TEST(Win32TextRoomCheck, EveryTextIsWholeAndEveryWindowOnTheScreen) {
  const std::string face = Environment("RIMBALO_FACE");
  const std::string scale = Environment("RIMBALO_SCALE");
  ASSERT_FALSE(face.empty());
  const DWORD dpi = static_cast<DWORD>(96 * std::atof(scale.c_str()) + 0.5);
  SCOPED_TRACE(face + " at scale " + scale + " in " + Environment("LANG"));
  SetUpCase(WideFromUtf8(face), dpi);
  std::string report = RunMeasuringChild();
  ASSERT_NE(report.find("end\n"), std::string::npos) << report;
  report.erase(report.find("end\n"));
  // The face and scale asked for are the ones got: else the case would measure another.
  const std::string got = TakeLine(report, "face");
  EXPECT_NE(Squeezed(got).find(Squeezed(face)), std::string::npos) << "face got: " << got;
  EXPECT_EQ(TakeLine(report, "dpi"), std::to_string(dpi));
  EXPECT_EQ(TakeLine(report, "screen"),
            std::to_string(kScreenWidth) + "×" + std::to_string(kScreenHeight));
  EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
}  // namespace rimbalo::win32

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--measure") {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    return rimbalo::win32::Measure(count == 3 ? std::filesystem::path(wide[2]) : argv[2]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
