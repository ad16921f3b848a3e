/*
 * Packs a row's cells into one string and finds each again from the end offsets: "ab", "" and "c"
 * give ends 2, 2 and 3.
 */
#include <limits>
#include <stdexcept>

#include "data/CompanyTable.h"

namespace rimbalo {

void CompanyRow::AddCell(std::string_view text) {
  // Subtracting avoids overflow in the check, and keeps every end within 32 bits.
  if (text.size() > std::numeric_limits<uint32_t>::max() - text_.size()) {
    throw std::length_error("company row longer than 4 GiB");
  }
  text_.append(text);
  ends_.push_back(static_cast<uint32_t>(text_.size()));
}

std::string_view CompanyRow::Cell(int column) const {
  if (column < 0 || column >= CellCount()) return {};
  const uint32_t begin = column == 0 ? 0 : ends_[column - 1];
  return std::string_view(text_).substr(begin, ends_[column] - begin);
}

void CompanyRow::Reset() {
  text_.clear();  // keeps the capacity: the reader reuses one row for every line
  ends_.clear();
}

}  // namespace rimbalo
