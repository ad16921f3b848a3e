/*
 * Keeps a linear-probing hash table of row numbers, reading a row's text back from the company
 * table only when the key alone cannot prove equality. Look turns a text into a key and walks to
 * its slot; InsertAt then fills that slot, and Insert does both. No slot is freed again, so a walk
 * may stop at the first free one.
 */
#include "data/RowTextSet.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace rimbalo {

RowTextSet::RowTextSet(const CompanyTable& table, int column, size_t expected)
    : table_(table), column_(column) {
  // The size stays a power of two because Find and Grow wrap with size - 1 as a mask; 33 expected
  // texts give 128 slots.
  size_t size = 64;
  while (size < expected * 2) size *= 2;
  slots_.resize(size);
}

RowTextSet::Key RowTextSet::MakeKey(std::string_view text) {
  Key key;
  // Bytes past a short text stay zero, so only the size in the tag tells it from the same text
  // followed by NUL bytes.
  std::memcpy(&key.head, text.data(), std::min<size_t>(text.size(), sizeof key.head));
  uint64_t h;
  if (text.size() <= sizeof key.head) {
    // A cheap mix of the eight bytes and the size is enough for short texts.
    h = (key.head + text.size()) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
  } else {
    h = std::hash<std::string_view>{}(text);
    h ^= h >> 32;
  }
  const uint32_t size = static_cast<uint32_t>(std::min<size_t>(text.size(), 255));
  key.tag = (static_cast<uint32_t>(h) & 0x00FFFFFFu) | size << 24;
  return key;
}

size_t RowTextSet::Find(std::string_view text, const Key& key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = key.tag & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.row < 0) return i;
    if (slot.tag != key.tag || slot.head != key.head) continue;
    // The tag holds the exact size of a short text, so equal heads mean equal texts.
    if (text.size() <= sizeof key.head || table_.CellText(slot.row, column_) == text) return i;
  }
}

RowTextSet::Probe RowTextSet::Look(std::string_view text) const {
  Probe probe;
  probe.key = MakeKey(text);
  probe.slot = Find(text, probe.key);
  probe.found = slots_[probe.slot].row >= 0;
  return probe;
}

bool RowTextSet::Contains(std::string_view text) const {
  return Look(text).found;
}

bool RowTextSet::Insert(int row) {
  return InsertAt(Look(table_.CellText(row, column_)), row);
}

bool RowTextSet::InsertAt(const Probe& probe, int row) {
  if (probe.found) return false;
  size_t i = probe.slot;
  if ((count_ + 1) * 2 > slots_.size()) {  // keep at least half the slots free
    Grow();
    // Growing moves the rows to new slots, so the probed index no longer holds and the search runs
    // again with the same key.
    i = Find(table_.CellText(row, column_), probe.key);
  }
  slots_[i] = Slot{probe.key.head, probe.key.tag, row};
  ++count_;
  return true;
}

void RowTextSet::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.row < 0) continue;
    size_t i = slot.tag & mask;
    while (slots_[i].row >= 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace rimbalo
