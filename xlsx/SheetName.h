#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Sheet names as the spreadsheet accepts, quotes and numbers them.

namespace rimbalo::xlsx {

// Why the spreadsheet refuses `name`; empty when it is accepted. `taken` says whether a
// case-folded name belongs to another sheet.
std::string SheetNameProblem(std::string_view name,
                             const std::function<bool(const std::string&)>& taken);
// The name a reference uses: quoted with doubled apostrophes unless a plain identifier.
std::string QuoteSheetName(std::string_view name);
// The name the spreadsheet gives a copy of `source`: "売上高 (2)", "売上高 (3)", ...
// `taken` says whether a case-folded name is in use. `hints`, when given, remembers per base
// name the numbers known to be taken; it stays valid while no sheet name is given up.
std::string CopySheetName(std::string_view source,
                          const std::function<bool(const std::string&)>& taken,
                          std::unordered_map<std::string, int>* hints = nullptr);

}  // namespace rimbalo::xlsx
