#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 text measured and cut the way the spreadsheet counts characters: in UTF-16 units.

namespace rimbalo {

// Decodes the code point starting at `pos`, advancing `pos`; returns -1 on malformed UTF-8.
long DecodeUtf8(std::string_view text, std::size_t& pos);
// Appends `cp` to `out` as UTF-8.
void AppendUtf8(std::string& out, long cp);
// Length in UTF-16 units (how the spreadsheet counts characters), or -1 when not UTF-8.
long Utf16Length(std::string_view text);
// The longest prefix of `text` of at most `units` UTF-16 units, never splitting a character.
std::string CutToUtf16Units(std::string_view text, long units);
// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character, for fixed
// byte buffers such as a message's description.
std::string CutUtf8Bytes(std::string_view text, std::size_t maxBytes);

}  // namespace rimbalo
