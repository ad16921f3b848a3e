#include "dialog/ColumnWidths.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/Utf8Text.h"
#include "dialog/ColumnHeader.h"
#include "dialog/ColumnTextScan.h"

namespace rimbalo {
namespace {

constexpr int kMargin = 15;
constexpr int kCodeColumnMargin = 30;

// Characters' advances, each asked of the toolkit once.
class AdvanceCache {
 public:
  explicit AdvanceCache(const std::function<double(char32_t)>& advance) : advance_(advance) {}

  // The advance of `ch`.
  double Of(char32_t ch) {
    if (ch < kDirect) {
      if (std::isnan(direct_[ch])) direct_[ch] = advance_(ch);
      return direct_[ch];
    }
    auto [it, added] = others_.try_emplace(ch, 0.0);
    if (added) it->second = advance_(ch);
    return it->second;
  }

 private:
  static constexpr char32_t kDirect = 0x10000;
  const std::function<double(char32_t)>& advance_;
  std::vector<double> direct_ = std::vector<double>(kDirect, std::nan(""));
  std::unordered_map<char32_t, double> others_;
};

// The widest `text` can be drawn: its characters' advances, the slack per character and
// half a pixel for rounding the total. INT_MAX when it is no UTF-8, so it is measured.
int WidthBound(std::string_view text, AdvanceCache& advances, double slackPerCharacter) {
  double sum = 0;
  long characters = 0;
  for (size_t pos = 0; pos < text.size(); ++characters) {
    const long cp = DecodeUtf8(text, pos);
    if (cp < 0) return INT_MAX;
    sum += advances.Of(static_cast<char32_t>(cp));
  }
  const double bound = sum + slackPerCharacter * static_cast<double>(characters) + 0.5 + 1e-6;
  return bound >= INT_MAX ? INT_MAX : static_cast<int>(std::floor(bound));
}

// The widest of `texts` or `widest`, measuring widest-bounded first and stopping once no
// bound can beat what was measured. A text wider than its bound means the slack does not
// hold for this font: then every text is measured.
int WidestText(const std::vector<std::string_view>& texts, int widest, const TextMetrics& metrics,
               AdvanceCache& advances, FitCounts& counts) {
  auto measure = [&](std::string_view text) {
    ++counts.measured;
    return metrics.measure(text);
  };
  std::vector<std::pair<int, std::string_view>> candidates;
  for (std::string_view text : texts) {
    const int bound = WidthBound(text, advances, kKerningSlackPerEm * metrics.emPixels);
    if (bound > widest) candidates.emplace_back(bound, text);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [bound, text] : candidates) {
    if (bound <= widest) return widest;
    const int width = measure(text);
    if (width > bound) {
      for (std::string_view any : texts) widest = std::max(widest, measure(any));
      return widest;
    }
    widest = std::max(widest, width);
  }
  return widest;
}

}  // namespace

std::vector<int> FitColumnWidths(const CompanyTable& table, const TextMetrics& metrics, int threads,
                                 FitCounts* counts) {
  FitCounts local;
  FitCounts& count = counts ? *counts : local;
  AdvanceCache advances(metrics.advance);
  auto measure = [&](std::string_view text) {
    ++count.measured;
    return metrics.measure(text);
  };
  // With tabular digits (one advance for all ten) a text is as wide as any other of the
  // same shape, so texts with digits are measured once per shape: "-1,234" as "-0,000".
  bool tabular = true;
  for (char32_t d = U'1'; d <= U'9'; ++d) tabular = tabular && advances.Of(d) == advances.Of(U'0');
  // Finding the distinct texts is most of the work on a big table; the rows are split
  // between threads, and only the measuring needs this thread.
  const std::vector<ColumnTexts> columns = ScanColumnTexts(table, tabular, threads);
  std::unordered_map<std::string, int> shapeWidths;
  auto shapeWidth = [&](const std::string& shape) {
    auto [it, added] = shapeWidths.try_emplace(shape, 0);
    if (added) it->second = measure(shape);
    return it->second;
  };
  std::vector<int> widths(kColumnCount);
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnTexts& texts = columns[c];
    int widest = measure(ColumnHeader(c));
    for (size_t bit = 0; bit < texts.plainShapes.size(); ++bit) {
      if (!texts.plainShapes.test(bit)) continue;
      widest = std::max(widest, shapeWidth((bit >= 32 ? "-" : "") + std::string(bit % 32, '0')));
    }
    for (const std::string& shape : texts.otherShapes) widest = std::max(widest, shapeWidth(shape));
    std::vector<std::string_view> candidates(texts.texts);
    candidates.insert(candidates.end(), texts.textShapes.begin(), texts.textShapes.end());
    count.texts += static_cast<long>(candidates.size());
    widest = WidestText(candidates, widest, metrics, advances, count);
    widths[c] = widest + (c == kCodeColumn ? kCodeColumnMargin : kMargin);
  }
  return widths;
}

}  // namespace rimbalo
