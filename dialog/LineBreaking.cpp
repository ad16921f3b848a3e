#include "dialog/LineBreaking.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/Utf8Text.h"

namespace rimbalo {
namespace {

// Characters that may not begin a line.
bool NoLineStart(long c) {
  static const std::u32string kSet =
      U"!),.:;?]}、。，．・：；？！゛゜ヽヾゝゞ々ー’”）〕］｝〉》」』】〙〗〟｠»"
      U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ〜～…‥ｧｨｩｪｫｬｭｮｯｰ｡､｣";
  return kSet.find(static_cast<char32_t>(c)) != std::u32string::npos;
}

// Characters that may not end a line.
bool NoLineEnd(long c) {
  static const std::u32string kSet = U"([{‘“（〔［｛〈《「『【〘〖〝｟«｢";
  return kSet.find(static_cast<char32_t>(c)) != std::u32string::npos;
}

// A break after these ends a phrase.
bool EndsPhrase(long c) {
  static const std::u32string kSet = U"、。，．！？」』）】 ";
  return kSet.find(static_cast<char32_t>(c)) != std::u32string::npos;
}

bool IsHiragana(long c) {
  return c >= 0x3041 && c <= 0x309F;
}

bool IsAsciiWord(long c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One paragraph broken into lines appended to `out`.
void BreakParagraph(std::string_view paragraph, int maxWidth,
                    const std::function<int(std::string_view)>& width, std::string& out) {
  // Byte offsets where each character starts, and the code points.
  std::vector<size_t> starts;
  std::vector<long> chars;
  for (size_t pos = 0; pos < paragraph.size();) {
    starts.push_back(pos);
    const long c = DecodeUtf8(paragraph, pos);
    chars.push_back(c);
    if (c < 0) ++pos;
  }
  const size_t n = chars.size();
  starts.push_back(paragraph.size());
  // May a line end before character i (0 < i < n)?
  auto mayBreak = [&](size_t i) {
    const long before = chars[i - 1], after = chars[i];
    if (after == ' ') return false;  // the blank stays at the line's end
    if (NoLineEnd(before) || NoLineStart(after)) return false;
    return !(IsAsciiWord(before) && IsAsciiWord(after));
  };
  auto span = [&](size_t from, size_t to) {
    return paragraph.substr(starts[from], starts[to] - starts[from]);
  };

  // How good a place a break before character i is: the end of a phrase or the start of a
  // bracket, then where kana give way to a kanji or katakana word (most often after a
  // particle), then anywhere else it may break.
  auto breakRank = [&](size_t i) {
    if (EndsPhrase(chars[i - 1]) || NoLineEnd(chars[i])) return 2;
    if (IsHiragana(chars[i - 1]) && !IsHiragana(chars[i]) && chars[i] > 0x3000) return 1;
    return 0;
  };

  size_t from = 0;
  while (from < n) {
    const int rest = width(span(from, n));
    if (rest <= maxWidth) break;
    const int lines = (rest + maxWidth - 1) / maxWidth;
    const int target = rest / lines;
    // Of the breaks that keep the paragraph in as few lines as it can have, the best
    // ranked, and of those the one nearest an even share; failing that, the same among
    // all breaks that fit.
    size_t best = 0;
    long bestScore = 0;
    size_t full = from + 1;  // the longest line that fits, kinsoku or not
    for (size_t i = from + 1; i < n; ++i) {
      const int w = width(span(from, i));
      if (w > maxWidth) break;
      full = i;
      if (!mayBreak(i)) continue;
      const bool keepsLines = width(span(i, n)) <= (lines - 1) * maxWidth;
      // A good place counts only where the line is not left short.
      const int rank = 2 * w >= target ? breakRank(i) : 0;
      const long score = (keepsLines ? 0 : 8L * maxWidth) - rank * 2L * maxWidth +
                         std::labs(static_cast<long>(w) - target);
      if (best == 0 || score <= bestScore) {
        best = i;
        bestScore = score;
      }
    }
    if (best == 0) best = full;
    out.append(span(from, best));
    out.push_back('\n');
    from = best;
  }
  out.append(span(from, n));
}

}  // namespace

std::string BreakLines(std::string_view text, int maxWidth,
                       const std::function<int(std::string_view)>& width) {
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t end = text.find('\n', from);
    BreakParagraph(text.substr(from, end == std::string_view::npos ? end : end - from), maxWidth,
                   width, out);
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    from = end + 1;
  }
  return out;
}

int MessageBoxLineWidth(int fullWidth, int workAreaWidth) {
  return std::max(fullWidth, std::min(40 * fullWidth, workAreaWidth / 2));
}

}  // namespace rimbalo
