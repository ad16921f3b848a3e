#pragma once
#include <string>

#include "xlsx/PartStore.h"
#include "xlsx/WorkbookPart.h"

// A package of some sheets only, for rendering a big workbook in parts: what a save of a
// contiguous range of sheets leaves out of the package and what it writes differently.

namespace rimbalo::xlsx {

// The view that saves only the sheets [first, first + count) of `workbook` (the part
// `workbookName`), each as it prints in the whole workbook. Throws Error for a range
// outside the sheets.
SaveView SheetRangeView(PartStore& store, WorkbookPart& workbook, const std::string& workbookName,
                        int first, int count);

}  // namespace rimbalo::xlsx
