#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "xlsx/PartStore.h"
#include "xlsx/Relationships.h"
#include "xlsx/WorkbookPart.h"

// A package of some sheets only, for rendering a big workbook in parts: what a save of a
// contiguous range of sheets leaves out of the package and what it writes differently.

namespace rimbalo::xlsx {

// The package's parts, numbered, and where their relationships lead: read once for every
// range view of the same unchanged package, since each view walks all of it.
class PartGraph {
 public:
  // One relationship: its id and the number of the part it leads to.
  struct Link {
    std::string id;
    int target;
  };
  // Forgets everything, for a changed package.
  void Clear();
  // The number of part `name`, given on first use.
  int Number(const std::string& name);
  // The name of part number `part`.
  const std::string& Name(int part) const { return names_[part]; }
  // The relationships of `part` that lead to a part of the package.
  const std::vector<Link>& Links(PartStore& store, int part);
  // The relationships of part `name` as written, external ones included.
  const std::vector<Relationship>& Relationships(PartStore& store, const std::string& name);
  // The number of parts numbered so far.
  int Size() const { return static_cast<int>(names_.size()); }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, int> numbers_;
  std::vector<std::optional<std::vector<Link>>> links_;
  std::unordered_map<std::string, std::vector<Relationship>> written_;
};

// The view that saves only the sheets [first, first + count) of `workbook` (the part
// `workbookName`), each as it prints in the whole workbook. Throws Error for a range
// outside the sheets. `graph` must be cleared whenever the package changes.
SaveView SheetRangeView(PartStore& store, WorkbookPart& workbook, const std::string& workbookName,
                        int first, int count, PartGraph& graph);

}  // namespace rimbalo::xlsx
