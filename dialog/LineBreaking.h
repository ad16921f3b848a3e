#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace rimbalo {

// `text` (UTF-8) with line feeds put in where a line would be wider than `maxWidth`, as
// measured by `width`. Lines break where Japanese text may: between any two characters
// except before closing punctuation, small kana or the long-vowel mark, after an opening
// bracket, or inside a run of ASCII letters and digits. The paragraph keeps as few lines
// as it can have; within that a break after 、。 or a closing bracket, or before an opening
// one, is preferred, then one where kana give way to a word of kanji or katakana, and the
// lines come out about equally long, so no character is left alone on a line. Where no
// such break fits, the line is cut where it is full. Existing line feeds stay.
std::string BreakLines(std::string_view text, int maxWidth,
                       const std::function<int(std::string_view)>& width);

// The widest line a message box is given, for a font whose full-width character is
// `fullWidth` pixels wide on a work area `workAreaWidth` pixels wide: 40 such characters,
// as a line is still read at a glance, but no more than half the work area, which leaves
// the box room for its icon and margins within what the system lets a box's text take.
int MessageBoxLineWidth(int fullWidth, int workAreaWidth);

}  // namespace rimbalo
