#pragma once
#include <filesystem>

#include "data/CompanyTable.h"
#include "data/Messages.h"

namespace rimbalo {

// Reads a data file into `table`, replacing its rows. True when the whole file was read.
// A file that cannot be opened leaves the table as it was and shows msg::kFileNotOpened after
// the path; a read error after opening keeps the rows read so far and shows msg::kReadFailedPartly.
bool LoadDataFile(const std::filesystem::path& path, CompanyTable& table, Messages& messages);

}  // namespace rimbalo
