#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers for sheet names and cell texts.

namespace rimbalo::xlsx {

// Decodes the code point starting at `pos`, advancing `pos`; returns -1 on malformed UTF-8.
long DecodeUtf8(std::string_view text, size_t& pos);
// Appends `cp` to `out` as UTF-8.
void AppendUtf8(std::string& out, long cp);
// Length in UTF-16 units (how the spreadsheet counts characters), or -1 when not UTF-8.
long Utf16Length(std::string_view text);
// The longest prefix of `text` of at most `units` UTF-16 units, never splitting a character.
std::string Utf16Prefix(std::string_view text, long units);
// Folds case for name comparison: ASCII, Latin-1, Greek, Cyrillic and full-width Latin.
std::string FoldCase(std::string_view text);

}  // namespace rimbalo::xlsx
