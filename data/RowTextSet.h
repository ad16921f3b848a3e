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
  // An empty set over `column` of `table`, with room for `expected` texts.
  RowTextSet(const CompanyTable& table, int column, size_t expected = 32);

  // Where a text stands in the set, or would go; valid until the set changes.
  struct Probe;

  // Looks `text` up once, for a later InsertAt without a second search.
  Probe Look(std::string_view text) const;

  // Whether some row in the set holds `text` in the column.
  bool Contains(std::string_view text) const;

  // Adds `row` unless a row with the same text is in already; true when added.
  bool Insert(int row);

  // Adds `row`, whose text was looked up as `probe` with no change to the set since.
  bool InsertAt(const Probe& probe, int row);

 private:
  // A text's first eight bytes, and its hash with its size (up to 255) in the top byte:
  // texts of up to eight bytes, most figures among them, compare without reaching into
  // the table at all. Packed in sixteen bytes a slot, so a large load's sets stay small.
  struct Key {
    uint64_t head = 0;
    uint32_t tag = 0;
  };
  struct Slot {
    uint64_t head = 0;
    uint32_t tag = 0;
    int32_t row = -1;  // -1 while free
  };

 public:
  struct Probe {
    Key key;
    size_t slot = 0;
    bool found = false;
  };

 private:
  static Key MakeKey(std::string_view text);
  // Index of the slot holding `text`, or of the free slot where it would go.
  size_t Find(std::string_view text, const Key& key) const;
  void Grow();

  const CompanyTable& table_;
  int column_;
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace rimbalo
