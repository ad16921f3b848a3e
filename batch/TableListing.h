#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "data/CompanyTable.h"

namespace rimbalo {

// Writes the table as UTF-8 tab-separated lines: the row number from 1, the 74 cells and
// the check flag (1 or 0). A cell's tab, line feed, carriage return and backslash are
// written as \t, \n, \r and \\, so every row stays one line of 76 fields.
void WriteTableListing(std::ostream& out, const CompanyTable& table);

// One cell as the listing writes it.
std::string EscapeListingCell(std::string_view cell);

}  // namespace rimbalo
