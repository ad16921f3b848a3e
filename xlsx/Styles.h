#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xlsx/PartStore.h"

// The styles part: cell formats (xf) derived from a cell's own with another alignment.

namespace rimbalo::xlsx {

class Styles {
 public:
  // Wraps the styles `part`; parsed on first use.
  Styles(PartStore& store, Part& part);

  // The index of a cell format equal to `xf` but aligned `horizontal` ("left", "center",
  // "right"): an existing equal one, or a new clone.
  int WithAlignment(int xf, const std::string& horizontal);

 private:
  // Reads the cell formats and their keys.
  void Load();

  PartStore& store_;
  Part& part_;
  bool loaded_ = false;
  pugi::xml_node cellXfs_;
  std::vector<pugi::xml_node> xfs_;
  std::unordered_map<std::string, int> byKey_;
  std::map<std::pair<int, std::string>, int> memo_;
};

}  // namespace rimbalo::xlsx
