#include "data/RowTextSet.h"

#include <functional>

namespace rimbalo {
namespace {

uint32_t HashText(std::string_view text) {
  const size_t h = std::hash<std::string_view>{}(text);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

RowTextSet::RowTextSet(const CompanyTable& table, int column)
    : table_(table), column_(column), slots_(64, Slot{0, -1}) {}

size_t RowTextSet::Find(std::string_view text, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.row < 0) return i;
    if (slot.hash == hash && table_.CellText(slot.row, column_) == text) return i;
  }
}

bool RowTextSet::Contains(std::string_view text) const {
  return slots_[Find(text, HashText(text))].row >= 0;
}

bool RowTextSet::Insert(int row) {
  const std::string_view text = table_.CellText(row, column_);
  const uint32_t hash = HashText(text);
  size_t i = Find(text, hash);
  if (slots_[i].row >= 0) return false;
  if ((count_ + 1) * 2 > slots_.size()) {  // keep at least half the slots free
    Grow();
    i = Find(text, hash);
  }
  slots_[i] = Slot{hash, row};
  ++count_;
  return true;
}

void RowTextSet::Grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{0, -1});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.row < 0) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].row >= 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace rimbalo
