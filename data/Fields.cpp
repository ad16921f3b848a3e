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

size_t QuotedFieldEnd(std::string_view line, size_t start, ByteRule rule) {
  if (start >= line.size() || line[start] != '"') return std::string_view::npos;
  for (size_t i = start + 1; i < line.size();
       i += Step(static_cast<unsigned char>(line[i]), rule)) {
    if (line[i] != '"') continue;
    if (i + 1 < line.size() && line[i + 1] == '"') {
      ++i;  // a doubled quote stands for one and does not close the field
      continue;
    }
    return i + 1;
  }
  return std::string_view::npos;
}

bool Unquote(std::string_view field, ByteRule rule, std::string& out) {
  const size_t end = QuotedFieldEnd(field, 0, rule);
  if (end == std::string_view::npos) return false;
  out.clear();
  for (size_t i = 1; i + 1 < end; ++i) {
    out.push_back(field[i]);
    if (field[i] == '"') ++i;  // the second of a doubled quote
  }
  out.append(field.substr(end));  // anything after the closing quote stays as written
  return true;
}

std::string_view GetField(std::string_view line, int n, char separator, ByteRule rule) {
  int count = 0;
  size_t start = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (i == start) {
      // Separators inside a quoted field belong to it.
      const size_t end = QuotedFieldEnd(line, start, rule);
      if (end != std::string_view::npos) i = end;
      if (i >= line.size()) break;
    }
    if (line[i] == separator) {
      if (++count == n) return line.substr(start, i - start);
      start = i + 1;
      ++i;
      continue;
    }
    i += Step(static_cast<unsigned char>(line[i]), rule);
  }
  return count >= n - 1 ? line.substr(start) : std::string_view();
}

size_t SplitFields(std::string_view line, char separator, ByteRule rule,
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
    if (bytes[i] == '"' && i == start) {
      // Separators inside a quoted field belong to it.
      const size_t end = QuotedFieldEnd(line, start, rule);
      if (end != std::string_view::npos) {
        i = end;
        if (i >= size) break;
      }
    }
    const unsigned char b = bytes[i];
    if (b == sep) {
      fields[count++] = line.substr(start, i - start);
      if (count == fields.size()) return count;
      start = i + 1;
      ++i;
      continue;
    }
    i += 1 + extra[b];  // a lead byte takes the byte after it along
  }
  fields[count++] = line.substr(start);
  const size_t found = count;
  for (; count < fields.size(); ++count) fields[count] = {};
  return found;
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
