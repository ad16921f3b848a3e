#pragma once
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "data/CompanyTable.h"

namespace rimbalo {

// What must be measured to fit one column. Where digits all have one advance, a text is
// as wide as any other of its shape, its digits turned into '0' ("-1,234" as "-0,000",
// "第12期" as "第00期"), so texts with digits are kept as shapes.
struct ColumnTexts {
  // Shapes of a sign or none followed by up to 31 digits: bit 32 * sign + digits.
  std::bitset<64> plainShapes;
  std::vector<std::string> otherShapes;  // every other figure shape, each once
  std::vector<std::string> textShapes;   // shapes of texts with digits that are no figures
  std::vector<std::string_view> texts;   // every other text, each once
};

// Whether `text` is made only of digits, signs, separators and spaces.
bool IsFigureShape(std::string_view text);
// `text` with every digit turned into '0'.
std::string FigureShape(std::string_view text);
// The texts of every column of `table` to measure; texts with digits become shapes when
// `byShape`.
// Rows are scanned on up to `threads` threads; the table must not change meanwhile.
std::vector<ColumnTexts> ScanColumnTexts(const CompanyTable& table, bool byShape, int threads);

}  // namespace rimbalo
