#pragma once
#include <filesystem>

#include "data/CompanyTable.h"
#include "shared/Messages.h"

namespace rimbalo {

// Reads a data file into `table`, replacing its rows: a text file, or a workbook (.xlsx,
// .xlsm), whose first worksheet's rows give the fields. True when the file was read. A
// file that is neither is refused with a message naming it and the table as it was; see
// LoadTextDataFile for the rest.
bool LoadDataFile(const std::filesystem::path& path, CompanyTable& table, Messages& messages);

}  // namespace rimbalo
