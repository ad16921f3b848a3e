#pragma once
#include <windows.h>

#include <filesystem>
#include <string>

#include "settings/Profile.h"

namespace rimbalo {

// A section ("Last" unless told) in the registry,
// HKEY_CURRENT_USER\Software\Orvenhaus\<application>\<section>:
// integers as REG_DWORD, texts as REG_SZ, bytes as raw REG_BINARY. A value of another type
// or of an impossible length reads as absent, so the caller's default applies.
class RegistryProfile : public Profile {
 public:
  explicit RegistryProfile(const std::wstring& applicationName,
                           const std::wstring& section = L"Last");
  ~RegistryProfile() override;
  RegistryProfile(const RegistryProfile&) = delete;
  RegistryProfile& operator=(const RegistryProfile&) = delete;

  using Profile::ReadInt;
  using Profile::ReadText;
  std::optional<int> ReadInt(std::string_view key) const override;
  std::optional<std::string> ReadText(std::string_view key) const override;
  std::optional<std::vector<uint8_t>> ReadBytes(std::string_view key) const override;
  void WriteInt(std::string_view key, int value) override;
  void WriteText(std::string_view key, const std::string& value) override;
  void WriteBytes(std::string_view key, const std::vector<uint8_t>& value) override;

  // The key path below HKEY_CURRENT_USER, for messages and tests.
  static std::wstring KeyPath(const std::wstring& applicationName,
                              const std::wstring& section = L"Last");
  // The application name of the settings of `executable`: its file name without extension,
  // less a trailing "-batch", so the window and its command line next to it (Foo.exe and
  // Foo-batch.exe) share one key; the registry compares key names ignoring case.
  static std::wstring ApplicationNameOf(const std::filesystem::path& executable);

 private:
  // The raw value of `key` when it has `type`; nothing when absent or of another type.
  std::optional<std::vector<BYTE>> ReadRaw(std::string_view key, DWORD type) const;
  // Opens the section for writing, creating it on first use; nullptr when that fails.
  HKEY WriteKey();
  void WriteRaw(std::string_view key, DWORD type, const void* data, DWORD size);

  std::wstring path_;
  HKEY writeKey_ = nullptr;
};

}  // namespace rimbalo
