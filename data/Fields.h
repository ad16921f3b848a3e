#pragma once
#include <array>
#include <string>
#include <string_view>

#include "data/CompanyTable.h"

namespace rimbalo {

// How a line's bytes are walked: in code page 932 a lead byte takes the byte after it
// along, so a second byte is never taken for a separator; UTF-8 needs no such rule.
enum class ByteRule { Cp932, Utf8 };

// Where the quoted field starting at `start` ends (just past its closing quote; a doubled
// quote inside does not close it), or npos when no field starts there with a quote or the
// quote is never closed on the line, in which case the quote is an ordinary character.
size_t QuotedFieldEnd(std::string_view line, size_t start, ByteRule rule);

// Puts the text of a quoted `field` into `out`: quotes removed, doubled ones made single,
// anything after the closing quote kept. False, and `out` untouched, for a field that is
// not quoted.
bool Unquote(std::string_view field, ByteRule rule, std::string& out);

// Field `n` (from 1) of `line`: the bytes between separators n-1 and n, or to the end of
// the line; empty when the line has fewer than n-1 separators. A separator inside a
// quoted field does not count; the field keeps its quotes.
std::string_view GetField(std::string_view line, int n, char separator, ByteRule rule);

// All 74 fields of `line` in one pass, as GetField gives them; fields past the end are empty.
// Returns how many fields the line has, 74 for a line of 74 or more.
size_t SplitFields(std::string_view line, char separator, ByteRule rule,
                   std::array<std::string_view, kColumnCount>& fields);

// Whether the single-byte character `c` stands in `line` where a character begins.
bool ContainsChar(std::string_view line, char c, ByteRule rule);

// `text` (UTF-8) without its trailing half-width spaces and then without the ideographic
// spaces (U+3000) that end what is left; a half-width space before those stays.
std::string_view TrimTrailingSpaces(std::string_view text);

}  // namespace rimbalo
