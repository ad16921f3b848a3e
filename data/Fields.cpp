#include "data/Fields.h"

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
  size_t count = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); i += Step(static_cast<unsigned char>(line[i]), rule)) {
    if (line[i] != separator) continue;
    fields[count++] = line.substr(start, i - start);
    if (count == fields.size()) return;
    start = i + 1;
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
