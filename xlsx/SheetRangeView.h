#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "xlsx/PartStore.h"
#include "xlsx/Relationships.h"
#include "xlsx/WorkbookPart.h"

// A package of some sheets only, for rendering a big workbook in parts: what a save of a
// contiguous range of sheets leaves out of the package and what it writes differently.

namespace rimbalo::xlsx {

// Each part's relationships as read by earlier views of the same unchanged package: a view
// walks the whole package, and one reading serves every range.
using RelationshipMemo = std::unordered_map<std::string, std::vector<Relationship>>;

// The view that saves only the sheets [first, first + count) of `workbook` (the part
// `workbookName`), each as it prints in the whole workbook. Throws Error for a range
// outside the sheets. `memo` must be emptied whenever the package changes.
SaveView SheetRangeView(PartStore& store, WorkbookPart& workbook, const std::string& workbookName,
                        int first, int count, RelationshipMemo& memo);

}  // namespace rimbalo::xlsx
