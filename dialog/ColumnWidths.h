#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "data/CompanyTable.h"

namespace rimbalo {

// What kerning and shaping may add to a text's width per character, as a part of the em:
// a font's positive kerning pairs stay below it, and most texts have none.
inline constexpr double kKerningSlackPerEm = 0.05;

// How a list's font sizes text, in pixels. Called on the fitting thread only.
struct TextMetrics {
  // A text's width as the list draws it.
  std::function<int(std::string_view utf8)> measure;
  // One character's advance on its own, fractions kept where the toolkit has them.
  std::function<double(char32_t ch)> advance;
  // The font's size (em) in pixels: what kerning may add to a text beyond the sum of its
  // characters' advances is taken as a part of it per character.
  double emPixels = 0;
};

// What a fit cost, for benchmarks.
struct FitCounts {
  long texts = 0;     // distinct non-figure texts (or their shapes) found
  long measured = 0;  // exact measurements made, headers and figure shapes included
};

// Every column's width: its header's or its widest text's width, whichever is more, plus
// 15 pixels, 30 for the code column, which also holds the check box. The same widths as
// measuring every text, for far fewer measurements: when all digits have one advance, texts
// with digits are measured once per shape ("-1,234" as "-0,000"), and a text is measured
// only when the sum of its characters' advances and a slack for kerning could beat the
// widest width found so far.
std::vector<int> FitColumnWidths(const CompanyTable& table, const TextMetrics& metrics, int threads,
                                 FitCounts* counts = nullptr);

}  // namespace rimbalo
