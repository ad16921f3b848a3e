#include "win32/Services.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string_view>

#include "base/WideText.h"
#include "dialog/LineBreaking.h"
#include "settings/RegistryProfile.h"

namespace rimbalo::win32 {

namespace {

// `text` broken into lines no wider than about 22 full-width characters of the message
// font: narrower than the text of any box Windows makes, so the box never breaks a line
// itself, which it does only at blanks (Japanese text has none) or wherever a line is full.
std::string BrokenForBox(const std::string& text) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return text;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  if (!dc || !font) {
    if (font) DeleteObject(font);
    if (dc) DeleteDC(dc);
    return text;
  }
  const HGDIOBJ old = SelectObject(dc, font);
  const auto width = [dc](std::string_view part) {
    const std::wstring wide = WideFromUtf8(std::string(part));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
  };
  const std::string broken = BreakLines(text, 22 * width("あ"), width);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return broken;
}

}  // namespace

MessageAnswer BoxMessages::Show(const std::string& text, MessageStyle style) {
  const UINT type = style == MessageStyle::Question      ? (MB_ICONQUESTION | MB_YESNO)
                    : style == MessageStyle::Warning     ? (MB_ICONWARNING | MB_OK)
                    : style == MessageStyle::Information ? (MB_ICONINFORMATION | MB_OK)
                                                         : (MB_ICONSTOP | MB_OK);
  const int answer =
      MessageBoxW(owner_, WideFromUtf8(BrokenForBox(text)).c_str(), caption_.c_str(), type);
  switch (answer) {
    case IDOK:
      return MessageAnswer::Ok;
    case IDYES:
      return MessageAnswer::Yes;
    case IDNO:
      return MessageAnswer::No;
    default:
      return MessageAnswer::None;
  }
}

std::optional<std::filesystem::path> ExplorerShell::DesktopPath() {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(
          SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, buffer)) ||
      buffer[0] == L'\0')
    return std::nullopt;
  return std::filesystem::path(buffer);
}

bool ExplorerShell::OpenFolder(const std::filesystem::path& folder) {
  // The folder is the object the shell opens, not text on a command line, so blanks and
  // other characters in it cannot split it or change what runs. The file manager works in
  // it, not in the program's folder, which it would keep from being uninstalled.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, folder.c_str(), SW_SHOW));
  return result > 32;
}

namespace {

// The running executable's full path, however long.
std::filesystem::path ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::filesystem::path ExecutableDir() {
  return ExecutablePath().parent_path();
}

std::wstring ExecutableBaseName() {
  const std::wstring name = ExecutablePath().stem().wstring();
  return name.empty() ? L"Rimbalo" : name;
}

std::wstring SettingsName() {
  return RegistryProfile::ApplicationNameOf(ExecutablePath());
}

}  // namespace rimbalo::win32
