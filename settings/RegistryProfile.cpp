/*
 * Keeps one section of settings as values of a single key under HKEY_CURRENT_USER. Each read opens
 * the key with query rights only and closes it again, so reading does not create it; ReadRaw
 * filters by registry type before the typed readers check lengths and convert. Writes go through
 * WriteRaw and share one handle, which WriteKey opens on first need and the destructor closes.
 */
#include "settings/RegistryProfile.h"

#include <cstring>
#include <cwchar>
#include <string_view>

#include "base/WideText.h"

namespace rimbalo {

std::wstring RegistryProfile::KeyPath(const std::wstring& applicationName,
                                      const std::wstring& section) {
  return L"Software\\Orvenhaus\\" + applicationName + L"\\" + section;
}

std::wstring RegistryProfile::ApplicationNameOf(const std::filesystem::path& executable) {
  std::wstring name = executable.stem().wstring();
  constexpr std::wstring_view kBatch = L"-batch";
  // Strictly longer, so a program called just "-batch" keeps its name. For "Foo-batch", 9
  // characters, the comparison starts at 9 - 6 = 3 and the resize leaves "Foo".
  if (name.size() > kBatch.size() &&
      _wcsicmp(name.c_str() + name.size() - kBatch.size(), kBatch.data()) == 0) {
    name.resize(name.size() - kBatch.size());
  }
  return name.empty() ? L"Rimbalo" : name;
}

RegistryProfile::RegistryProfile(const std::wstring& applicationName, const std::wstring& section)
    : path_(KeyPath(applicationName, section)) {}

RegistryProfile::~RegistryProfile() {
  if (writeKey_) RegCloseKey(writeKey_);
}

std::optional<std::vector<BYTE>> RegistryProfile::ReadRaw(std::string_view key, DWORD type) const {
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring name = WideFromUtf8(key);
  std::optional<std::vector<BYTE>> result;
  // The value may change between the size query and the read; try again then.
  for (int attempt = 0; attempt < 3 && !result; ++attempt) {
    DWORD actualType = 0;
    DWORD size = 0;
    // Without a buffer the call reports only type and size, so a wrong type is turned away before
    // anything is allocated.
    if (RegQueryValueExW(hkey, name.c_str(), nullptr, &actualType, nullptr, &size) !=
            ERROR_SUCCESS ||
        actualType != type)
      break;
    std::vector<BYTE> data(size);
    const LONG rc = RegQueryValueExW(hkey, name.c_str(), nullptr, &actualType,
                                     data.empty() ? nullptr : data.data(), &size);
    // The value grew since the size query. The next pass asks for the new size; after three such
    // passes the key reads as absent.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || actualType != type) break;
    // The value may also have shrunk; size now holds the bytes really copied.
    data.resize(size);
    result = std::move(data);
  }
  // The breaks above lead here; a return inside the loop would leak the key handle.
  RegCloseKey(hkey);
  return result;
}

std::optional<int> RegistryProfile::ReadInt(std::string_view key) const {
  const auto raw = ReadRaw(key, REG_DWORD);
  // REG_DWORD is only a label on the bytes, so the length is checked before the copy.
  if (!raw || raw->size() != sizeof(DWORD)) return std::nullopt;
  DWORD value = 0;
  std::memcpy(&value, raw->data(), sizeof value);
  return static_cast<int>(value);
}

std::optional<std::string> RegistryProfile::ReadText(std::string_view key) const {
  const auto raw = ReadRaw(key, REG_SZ);
  if (!raw || raw->size() % sizeof(wchar_t) != 0) return std::nullopt;
  // The registry does not ensure that a REG_SZ ends in a null, so the text is built by length and
  // then cut at the first null: "ab" with its terminator is 6 bytes, 3 characters, and ends up as
  // 2.
  std::wstring text(raw->size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), raw->data(), raw->size());
  // The stored terminator, if any, is not part of the text.
  if (const size_t end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
  return Utf8FromWide(text);
}

std::optional<std::vector<uint8_t>> RegistryProfile::ReadBytes(std::string_view key) const {
  auto raw = ReadRaw(key, REG_BINARY);
  if (!raw) return std::nullopt;
  return std::vector<uint8_t>(raw->begin(), raw->end());
}

HKEY RegistryProfile::WriteKey() {
  // An existing key is simply opened. After a failure the handle stays null, so the next write
  // tries again.
  if (!writeKey_ &&
      RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &writeKey_, nullptr) != ERROR_SUCCESS)
    writeKey_ = nullptr;
  return writeKey_;
}

void RegistryProfile::WriteRaw(std::string_view key, DWORD type, const void* data, DWORD size) {
  HKEY hkey = WriteKey();
  if (!hkey) return;  // failures of the writes are ignored, as a run goes on regardless
  const std::wstring name = WideFromUtf8(key);
  RegSetValueExW(hkey, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

void RegistryProfile::WriteInt(std::string_view key, int value) {
  const DWORD dword = static_cast<DWORD>(value);
  WriteRaw(key, REG_DWORD, &dword, sizeof dword);
}

void RegistryProfile::WriteText(std::string_view key, const std::string& value) {
  const std::wstring wide = WideFromUtf8(value);
  // The size is in bytes and counts the terminator, as REG_SZ asks: "ab" takes (2 + 1) * 2 = 6.
  WriteRaw(key, REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void RegistryProfile::WriteBytes(std::string_view key, const std::vector<uint8_t>& value) {
  WriteRaw(key, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
}

}  // namespace rimbalo
