#include "win32/Services.h"

#include <shellapi.h>
#include <shlobj.h>

#include "generate/com/WideText.h"
#include "settings/RegistryProfile.h"

namespace rimbalo::win32 {

MessageAnswer BoxMessages::Show(const std::string& text, MessageStyle style) {
  const UINT type =
      style == MessageStyle::Question ? (MB_ICONQUESTION | MB_YESNO) : (MB_ICONSTOP | MB_OK);
  const int answer = MessageBoxW(owner_, com::WideFromUtf8(text).c_str(), caption_.c_str(), type);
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
  // other characters in it cannot split it or change what runs.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOW));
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
