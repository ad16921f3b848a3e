#pragma once
#include <string>
#include <string_view>
#include <vector>

// Sheet references inside formulas, defined names and chart ranges ("'売上高 (2)'!$C$33").

namespace rimbalo::xlsx {

// The case-folded names of the sheets that `formula` refers to (this workbook only).
void CollectSheetRefs(std::string_view formula, std::vector<std::string>& folded);
// Rewrites every reference to the sheet whose folded name is `oldFolded` so that it names
// `newName`, quoted as needed. Returns whether anything changed.
bool RenameSheetRefs(std::string& formula, const std::string& oldFolded, std::string_view newName);

}  // namespace rimbalo::xlsx
