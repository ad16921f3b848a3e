#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Sheet and table references inside formulas, defined names and chart ranges
// ("'売上高 (2)'!$C$33", "Table1[Amount]").

namespace rimbalo::xlsx {

// The case-folded names of the sheets that `formula` refers to (this workbook only).
void CollectSheetRefs(std::string_view formula, std::vector<std::string>& folded);
// Rewrites every reference to the sheet whose folded name is `oldFolded` so that it names
// `newName`, quoted as needed. Returns whether anything changed.
bool RenameSheetRefs(std::string& formula, const std::string& oldFolded, std::string_view newName);
// Renames the tables that structured references name ("Table1[Amount]", bare "Table1"):
// `renames` maps folded old names to new ones. Returns whether anything changed.
bool RenameTableRefs(std::string& formula,
                     const std::unordered_map<std::string, std::string>& renames);
// Renames column `oldColumnFolded` of table `tableFolded` in structured references to
// `newColumn`, escaped as needed. Returns whether anything changed.
bool RenameTableColumnRefs(std::string& formula, const std::string& tableFolded,
                           const std::string& oldColumnFolded, std::string_view newColumn);

}  // namespace rimbalo::xlsx
