/*
 * Keeps settings in a map from key to typed value, so tests can seed them and inspect them
 * afterwards. The typed reads and writes all pass through Get and Put, which share the map and the
 * write record.
 */
#pragma once
#include <map>
#include <string>
#include <variant>

#include "settings/Profile.h"

namespace rimbalo {

// A profile held in memory, recording the order of its writes.
class MemoryProfile : public Profile {
 public:
  using Value = std::variant<int, std::string, std::vector<uint8_t>>;

  std::optional<int> ReadInt(std::string_view key) const override { return Get<int>(key); }
  std::optional<std::string> ReadText(std::string_view key) const override {
    return Get<std::string>(key);
  }
  std::optional<std::vector<uint8_t>> ReadBytes(std::string_view key) const override {
    return Get<std::vector<uint8_t>>(key);
  }
  void WriteInt(std::string_view key, int value) override { Put(key, value); }
  void WriteText(std::string_view key, const std::string& value) override { Put(key, value); }
  void WriteBytes(std::string_view key, const std::vector<uint8_t>& value) override {
    Put(key, value);
  }
  using Profile::ReadInt;
  using Profile::ReadText;

  // The transparent comparison lets find take a string_view without building a string.
  std::map<std::string, Value, std::less<>> values;
  std::vector<std::string> writeOrder;

 private:
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    const auto it = values.find(key);
    // A value stored under another type reads as absent, just like a missing key.
    if (it == values.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
    return std::get<T>(it->second);
  }
  void Put(std::string_view key, Value value) {
    values[std::string(key)] = std::move(value);
    // Writing a key again replaces its value but adds another entry here.
    writeOrder.emplace_back(key);
  }
};

}  // namespace rimbalo
