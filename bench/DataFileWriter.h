#pragma once
#include <filesystem>
#include <string>

#include "data/CompanyTable.h"
#include "shared/Messages.h"

// Data files for the benchmarks that load one.

namespace rimbalo::bench {

// Writes `companies` lines of believable names and figures in code page 932, as the data
// files come, streaming so the writer stays small. With `distinctNames` each name ends in
// its line's number, so no two are alike.
void WriteCompanyFile(const std::filesystem::path& path, int companies, bool distinctNames);

// Writes the rows of `table` as the first worksheet of a workbook, as a spreadsheet saves
// them: names as shared strings, codes and figures as numbers where they are numbers.
void WriteCompanyWorkbook(const std::filesystem::path& path, const CompanyTable& table);

}  // namespace rimbalo::bench
