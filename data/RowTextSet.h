#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "data/CompanyTable.h"

namespace rimbalo {

// A hash set of the texts of one column of a table, held as row numbers, so it copies
// no text and stays valid while the table grows.
class RowTextSet {
 public:
  // An empty set over `column` of `table`.
  RowTextSet(const CompanyTable& table, int column);

  // Whether some row in the set holds `text` in the column.
  bool Contains(std::string_view text) const;

  // Adds `row` unless a row with the same text is in already; true when added.
  bool Insert(int row);

 private:
  struct Slot {
    uint32_t hash;
    int32_t row;  // -1 while free
  };
  // Index of the slot holding `text`, or of the free slot where it would go.
  size_t Find(std::string_view text, uint32_t hash) const;
  void Grow();

  const CompanyTable& table_;
  int column_;
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace rimbalo
