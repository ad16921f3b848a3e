#pragma once
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "xlsx/Workbook.h"

// The cells of a workbook's first worksheet as rows of texts, read without changing the
// file: what a data file in workbook form holds.

namespace rimbalo::xlsx {

// Thrown when a zip package holds no workbook at all (some other zip archive).
class NotWorkbookError : public Error {
 public:
  using Error::Error;
};

// Calls `row` with the cell texts of the first visible worksheet of `file`, row by row from
// the first row to the last that holds a value (rows between without values come as no
// texts), at most `columns` texts a row, a missing cell as an empty text. A cell's text is
// its value as the spreadsheet shows it unformatted: a number in its shortest decimal
// form, a text as stored, TRUE or FALSE, a formula's cached value, an error as empty.
// Returns the number of columns up to the rightmost that holds a value (at most
// `columns`). Throws NotWorkbookError for a zip that is no workbook, Error for a workbook
// it cannot read.
int ReadFirstSheetRows(const std::filesystem::path& file, int columns,
                       const std::function<void(std::span<const std::string_view>)>& row);

}  // namespace rimbalo::xlsx
