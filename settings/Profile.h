#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rimbalo {

// The per-user store of the section "Last": integers, texts and byte strings by key.
// A missing key reads as absent, which is not the same as a stored empty value.
class Profile {
 public:
  virtual ~Profile() = default;
  // The integer stored under `key`, or nothing when absent or not an integer.
  virtual std::optional<int> ReadInt(std::string_view key) const = 0;
  // The text stored under `key` (UTF-8), or nothing when absent.
  virtual std::optional<std::string> ReadText(std::string_view key) const = 0;
  // The bytes stored under `key`, or nothing when absent.
  virtual std::optional<std::vector<uint8_t>> ReadBytes(std::string_view key) const = 0;
  // Stores an integer under `key`.
  virtual void WriteInt(std::string_view key, int value) = 0;
  // Stores a text under `key`.
  virtual void WriteText(std::string_view key, const std::string& value) = 0;
  // Stores bytes under `key`.
  virtual void WriteBytes(std::string_view key, const std::vector<uint8_t>& value) = 0;

  // The integer under `key`, or `fallback` when absent.
  int ReadInt(std::string_view key, int fallback) const { return ReadInt(key).value_or(fallback); }
  // The text under `key`, or `fallback` when absent.
  std::string ReadText(std::string_view key, const std::string& fallback) const {
    return ReadText(key).value_or(fallback);
  }
};

}  // namespace rimbalo
