#pragma once
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

// Sheet references inside an XML part: cell formulas, validation and conditional-format
// formulas, hyperlink locations, chart ranges.

namespace rimbalo::xlsx {

// The case-folded names of the sheets that formulas in `doc` refer to, each once.
std::vector<std::string> FindSheetRefs(const pugi::xml_document& doc);
// Renames references to the sheet `oldFolded` in `doc` to `newName`; returns whether any
// changed. `beforeChange` is called once, before the first change.
bool RenameSheetRefsIn(pugi::xml_document& doc, const std::string& oldFolded,
                       std::string_view newName, const std::function<void()>& beforeChange);

}  // namespace rimbalo::xlsx
