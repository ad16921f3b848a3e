/*
 * Moves the shape ids of a VML drawing into fresh blocks and applies the same old-to-new map to
 * other XML that mentions those shapes. HighestIdBlock reports the largest block number in raw
 * text, which lets a caller start `nextBlock` above it. RenumberVmlShapes then assigns blocks,
 * fills the id map and rewrites its own tree; the map can afterwards be passed to RemapShapeIds
 * for a related tree.
 */
#include "xlsx/LegacyDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "base/XmlName.h"

namespace rimbalo::xlsx {

namespace {

// Ids per block: block n covers n * 1024 to n * 1024 + 1023.
constexpr long kBlock = 1024;
constexpr std::string_view kShapePrefix = "_x0000_s";

// The numbers of a comma-separated list ("1,2").
std::vector<long> ParseList(std::string_view text) {
  std::vector<long> out;
  std::string copy(text);
  const char* p = copy.c_str();
  while (*p) {
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    // Without a number here, one character is skipped; this passes commas and stray text and keeps
    // the loop moving.
    if (end == p) {
      ++p;
      continue;
    }
    out.push_back(n);
    p = end;
  }
  return out;
}

// Replaces every "_x0000_sNNNN" in `value` whose number `ids` maps; returns whether any did.
bool RemapText(std::string& value, const ShapeIdMap& ids) {
  bool changed = false;
  size_t at = 0;
  while ((at = value.find(kShapePrefix, at)) != std::string::npos) {
    size_t digits = at + kShapePrefix.size(), end = digits;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
    // At most nine digits are accepted, which fits a 32-bit long.
    if (end == digits || end - digits > 9) {
      at = end;
      continue;
    }
    auto hit = ids.find(std::strtol(value.c_str() + digits, nullptr, 10));
    if (hit != ids.end()) {
      std::string number = std::to_string(hit->second);
      value.replace(digits, end - digits, number);
      end = digits + number.size();
      changed = true;
    }
    // Resumes after the number just written, so a new id that is also an old one is not mapped
    // twice.
    at = end;
  }
  return changed;
}

// Calls `visit` on every element under `node`, `node` included.
template <typename Visit>
void ForEachElement(pugi::xml_node node, Visit& visit) {
  visit(node);
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element) ForEachElement(child, visit);
}

}  // namespace

// Scans the text without parsing it as XML; returns 0 when no block is listed.
long HighestIdBlock(std::string_view content) {
  long highest = 0;
  size_t at = 0;
  while ((at = content.find("idmap", at)) != std::string_view::npos) {
    size_t end = content.find('>', at);
    std::string_view tag = content.substr(at, end == std::string_view::npos ? end : end - at);
    at += 5;
    size_t data = tag.find("data=");
    // The second test makes sure that the quote character after "data=" exists before it is read.
    if (data == std::string_view::npos || data + 6 > tag.size()) continue;
    char quote = tag[data + 5];
    size_t close = tag.find(quote, data + 6);
    if (close == std::string_view::npos) continue;
    for (long n : ParseList(tag.substr(data + 6, close - data - 6))) highest = std::max(highest, n);
  }
  return highest;
}

bool RenumberVmlShapes(pugi::xml_node root, long& nextBlock, ShapeIdMap& ids) {
  std::map<long, long> blocks;  // old block → new block
  auto claim = [&](pugi::xml_node node) {
    if (std::strcmp(LocalName(node.name()), "idmap") != 0) return;
    pugi::xml_attribute data = node.attribute("data");
    std::string renumbered;
    for (long old : ParseList(data.value())) {
      auto it = blocks.find(old);
      // A block listed again keeps its first new number, and `nextBlock` advances only for a new
      // one.
      if (it == blocks.end()) it = blocks.emplace(old, nextBlock++).first;
      renumbered += (renumbered.empty() ? "" : ",") + std::to_string(it->second);
    }
    if (!renumbered.empty()) data.set_value(renumbered.c_str());
  };
  // Must cover the whole tree before any shape is renumbered, because the shapes look their block
  // up in `blocks`.
  ForEachElement(root, claim);
  if (blocks.empty()) return false;
  // Shapes take their number from the block they lie in.
  auto renumber = [&](pugi::xml_node node) {
    for (pugi::xml_attribute attr : node.attributes()) {
      const char* value = attr.value();
      const char* found = std::strstr(value, kShapePrefix.data());
      if (!found) continue;
      long number = std::strtol(found + kShapePrefix.size(), nullptr, 10);
      auto block = blocks.find(number / kBlock);
      if (number <= 0 || block == blocks.end()) continue;
      // The offset within the block is kept: if block 1 becomes 3, 1025 becomes 3 * 1024 + 1 =
      // 3073.
      ids[number] = block->second * kBlock + number % kBlock;
    }
  };
  ForEachElement(root, renumber);
  // Rewriting starts once `ids` is complete, so references that come before their shape are mapped
  // too.
  RemapShapeIds(root, ids);
  return true;
}

bool RemapShapeIds(pugi::xml_node root, const ShapeIdMap& ids) {
  if (ids.empty()) return false;
  bool changed = false;
  auto remap = [&](pugi::xml_node node) {
    for (pugi::xml_attribute attr : node.attributes()) {
      // This attribute holds the bare number, without the prefix that the text form carries.
      if (std::strcmp(LocalName(attr.name()), "shapeId") == 0) {
        auto hit = ids.find(attr.as_llong(-1));
        if (hit != ids.end()) {
          attr.set_value(static_cast<long long>(hit->second));
          changed = true;
        }
        continue;
      }
      if (!std::strstr(attr.value(), kShapePrefix.data())) continue;
      std::string value = attr.value();
      if (RemapText(value, ids)) {
        attr.set_value(value.c_str());
        changed = true;
      }
    }
  };
  ForEachElement(root, remap);
  return changed;
}

}  // namespace rimbalo::xlsx
