#include "data/Fields.h"

#include <cstdint>

#include "data/Cp932.h"

namespace rimbalo {
namespace {

// Bytes the character starting with `b` takes in the walk.
size_t Step(unsigned char b, ByteRule rule) {
  return rule == ByteRule::Cp932 && IsCp932LeadByte(b) ? 2 : 1;
}

}  // namespace

std::string_view GetField(std::string_view line, int n, char separator, ByteRule rule) {
  int count = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); i += Step(static_cast<unsigned char>(line[i]), rule)) {
    if (line[i] != separator) continue;
    if (++count == n) return line.substr(start, i - start);
    start = i + 1;
  }
  return count >= n - 1 ? line.substr(start) : std::string_view();
}

void SplitFields(std::string_view line, char separator, ByteRule rule,
                 std::array<std::string_view, kColumnCount>& fields) {
  // One look-up per byte keeps the walk tight on long lines of figures.
  static constexpr std::array<uint8_t, 256> kCp932Extra = [] {
    std::array<uint8_t, 256> extra{};
    for (int b = 0; b < 256; ++b) extra[b] = IsCp932LeadByte(static_cast<unsigned char>(b));
    return extra;
  }();
  static constexpr std::array<uint8_t, 256> kNoExtra{};
  const auto& extra = rule == ByteRule::Cp932 ? kCp932Extra : kNoExtra;
  const auto sep = static_cast<unsigned char>(separator);

  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const size_t size = line.size();
  size_t count = 0;
  size_t start = 0;
  size_t i = 0;
  while (i < size) {
    const unsigned char b = bytes[i];
    if (b == sep) {
      fields[count++] = line.substr(start, i - start);
      if (count == fields.size()) return;
      start = i + 1;
    }
    i += 1 + extra[b];  // a lead byte takes the byte after it along
  }
  fields[count++] = line.substr(start);
  for (; count < fields.size(); ++count) fields[count] = {};
}

bool ContainsChar(std::string_view line, char c, ByteRule rule) {
  for (size_t i = 0; i < line.size(); i += Step(static_cast<unsigned char>(line[i]), rule)) {
    if (line[i] == c) return true;
  }
  return false;
}

std::string_view TrimTrailingSpaces(std::string_view text) {
  constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (text.ends_with(kIdeographicSpace)) text.remove_suffix(kIdeographicSpace.size());
  return text;
}

}  // namespace rimbalo
