#pragma once
#include <optional>
#include <span>
#include <string>

#include "batch/BatchOptions.h"
#include "data/CompanyTable.h"

namespace rimbalo {

// Sets the table's check flags to the rows the command line chose: every row when it
// named none, else each row whose code (as the list shows it) is among `codes` and each
// row inside `rows`. The fault when a code matches no row or a range leaves the table.
std::optional<UsageError> SelectRows(CompanyTable& table, std::span<const std::string> codes,
                                     std::span<const RowRange> rows);

}  // namespace rimbalo
