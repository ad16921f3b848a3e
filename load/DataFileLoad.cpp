#include "load/DataFileLoad.h"

#include <algorithm>
#include <cctype>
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
#include "data/Figures.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "shared/DataFileLookup.h"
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

// Whether a text holds anything but spaces.
bool HasText(std::string_view text) {
  return text.find_first_not_of(" \t") != std::string_view::npos;
}

// Whether a sheet's row, as its cells read, is a company's: a code, a name and at least
// one figure that is a number. A workbook's other sheets (the template's, a report) have
// rows too, but none of these.
bool IsCompanyRow(std::span<const std::string_view> texts) {
  if (texts.size() <= kNameColumn + 1 || !HasText(texts[kCodeColumn]) ||
      !HasText(texts[kNameColumn]))
    return false;
  std::string plain;
  for (size_t i = kNameColumn + 1; i < texts.size(); ++i) {
    if (HasText(texts[i]) && ReadFigure(texts[i], plain) != FigureReading::Unreadable) return true;
  }
  return false;
}

// Whether `path` bears the template's name, whatever the case of its letters.
bool IsNamedAsTemplate(const std::filesystem::path& path) {
  const std::string name = PathToUtf8(path.filename());
  return name.size() == kTemplateFileName.size() &&
         std::equal(name.begin(), name.end(), kTemplateFileName.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// Reads the workbook `path` as a data file; the table changes only when it was read whole.
bool LoadWorkbook(const std::filesystem::path& path, CompanyTable& table, Messages& messages) {
  CompanyTable loaded;
  LoadNotes notes;
  bool companies = false;
  try {
    Cp932Decoder decoder;  // the parser's, for text files; cells come as UTF-8
    DataFileParser parser(loaded, decoder);
    const int width =
        xlsx::ReadFirstSheetRows(path, kColumnCount, [&](std::span<const std::string_view> texts) {
          companies = companies || IsCompanyRow(texts);
          parser.AddTextRow(texts, false);
        });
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
  // Rows but no company among them: another workbook chosen by mistake, most often the
  // template beside the sample. Loading it would fill the list with its labels.
  if (loaded.RowCount() > 0 && !companies) {
    ShowFileMessage(IsNamedAsTemplate(path) ? msg::kDataIsTemplate : msg::kDataHasNoCompanies, path,
                    messages);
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
