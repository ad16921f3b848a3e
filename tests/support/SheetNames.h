#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "xlsx/Workbook.h"

namespace rimbalo::test {

// The names of the sheets of the workbook `file` in tab order, as the engine reads them.
inline std::vector<std::string> SheetNames(const std::filesystem::path& file) {
  const xlsx::Workbook book = xlsx::Workbook::Open(file);
  std::vector<std::string> names;
  for (int i = 0; i < book.SheetCount(); ++i) names.push_back(book.SheetName(i));
  return names;
}

}  // namespace rimbalo::test
