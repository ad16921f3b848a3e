#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace rimbalo {

// `text` (UTF-8) with line feeds put in where a line would be wider than `maxWidth`, as
// measured by `width`. Lines break where Japanese text may: between any two characters
// except before closing punctuation, small kana or the long-vowel mark, after an opening
// bracket, or inside a run of ASCII letters and digits. A break after 、。 or a closing
// bracket is preferred, and the lines of a paragraph come out about equally long, so no
// character is left alone on a line. Where no such break fits, the line is cut where it
// is full. Existing line feeds stay.
std::string BreakLines(std::string_view text, int maxWidth,
                       const std::function<int(std::string_view)>& width);

}  // namespace rimbalo
