#pragma once
#include <array>
#include <string_view>

#include "data/CompanyTable.h"

namespace rimbalo {

// How a line's bytes are walked: in code page 932 a lead byte takes the byte after it
// along, so a second byte is never taken for a separator; UTF-8 needs no such rule.
enum class ByteRule { Cp932, Utf8 };

// Field `n` (from 1) of `line`: the bytes between separators n-1 and n, or to the end of
// the line; empty when the line has fewer than n-1 separators.
std::string_view GetField(std::string_view line, int n, char separator, ByteRule rule);

// All 74 fields of `line` in one pass, as GetField gives them; fields past the end are empty.
void SplitFields(std::string_view line, char separator, ByteRule rule,
                 std::array<std::string_view, kColumnCount>& fields);

// Whether the single-byte character `c` stands in `line` where a character begins.
bool ContainsChar(std::string_view line, char c, ByteRule rule);

// `text` (UTF-8) without its trailing half-width spaces and then without the ideographic
// spaces (U+3000) that end what is left; a half-width space before those stays.
std::string_view TrimTrailingSpaces(std::string_view text);

}  // namespace rimbalo
