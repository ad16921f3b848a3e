#include "load/DataFileLoad.h"

#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/Utf8Path.h"
#include "data/Cp932.h"
#include "data/DataFileParser.h"
#include "data/DataFileReader.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/SheetRows.h"

namespace rimbalo {
namespace {

// Shows that the workbook `path` could not be read, and why.
void ReportWorkbookNotRead(const std::filesystem::path& path, const std::string& reason,
                           Messages& messages) {
  std::string text = FormatString(msg::kWorkbookNotRead, {PathToUtf8(path)});
  if (!reason.empty()) text += "\n" + std::string(LookupString(msg::kReason).value_or("")) + reason;
  messages.Show(text, MessageStyle::Error);
}

// Reads the workbook `path` as a data file; the table changes only when it was read whole.
bool LoadWorkbook(const std::filesystem::path& path, CompanyTable& table, Messages& messages) {
  CompanyTable loaded;
  LoadNotes notes;
  try {
    Cp932Decoder decoder;  // the parser's, for text files; cells come as UTF-8
    DataFileParser parser(loaded, decoder);
    const int width = xlsx::ReadFirstSheetRows(
        path, kColumnCount,
        [&parser](std::span<const std::string_view> texts) { parser.AddTextRow(texts, false); });
    notes = parser.Notes();
    // Every row of a sheet narrower than the record is short, as its CSV's lines would be.
    if (width < kColumnCount && loaded.RowCount() > 0) notes.shortRows = {loaded.RowCount(), 0};
  } catch (const xlsx::NotWorkbookError&) {
    ShowFileMessage(msg::kDataIsZipArchive, path, messages);
    return false;
  } catch (const xlsx::Error& error) {
    ReportWorkbookNotRead(path, error.what(), messages);
    return false;
  } catch (const std::bad_alloc&) {
    ReportWorkbookNotRead(path, "", messages);
    return false;
  } catch (const std::length_error&) {
    ReportWorkbookNotRead(path, "", messages);
    return false;
  }
  table = std::move(loaded);
  if (table.RowCount() == 0) {
    ShowFileMessage(msg::kDataIsEmpty, path, messages);
    return true;
  }
  ReportLoadNotes(notes, messages);
  return true;
}

}  // namespace

bool LoadDataFile(const std::filesystem::path& path, CompanyTable& table, Messages& messages) {
  switch (LoadTextDataFile(path, table, messages)) {
    case TextLoadResult::Loaded:
      return true;
    case TextLoadResult::NotLoaded:
      return false;
    case TextLoadResult::ZipArchive:
      break;
  }
  return LoadWorkbook(path, table, messages);
}

}  // namespace rimbalo
