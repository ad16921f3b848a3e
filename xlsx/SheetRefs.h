#pragma once
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Sheet and table references inside an XML part: cell, table, validation and
// conditional-format formulas (extension markup too), hyperlink locations and internal link
// targets, chart ranges, drawing and control links, legacy drawings' formulas.

namespace rimbalo::xlsx {

// The case-folded names of the sheets that formulas in `doc` refer to, each once.
std::vector<std::string> FindSheetRefs(const pugi::xml_document& doc);
// Renames references to the sheet `oldFolded` in `doc` to `newName`; returns whether any
// changed. `beforeChange` is called once, before the first change.
bool RenameSheetRefsIn(pugi::xml_document& doc, const std::string& oldFolded,
                       std::string_view newName, const std::function<void()>& beforeChange);
// Renames the tables named in `doc`'s formulas: `renames` maps folded old names to new ones.
bool RenameTableRefsIn(pugi::xml_document& doc,
                       const std::unordered_map<std::string, std::string>& renames,
                       const std::function<void()>& beforeChange);
// Renames column `oldColumnFolded` of table `tableFolded` in `doc`'s structured references.
bool RenameTableColumnRefsIn(pugi::xml_document& doc, const std::string& tableFolded,
                             const std::string& oldColumnFolded, std::string_view newColumn,
                             const std::function<void()>& beforeChange);

}  // namespace rimbalo::xlsx
