#pragma once
#include <filesystem>
#include <string>

#include "data/CompanyTable.h"
#include "data/DataFileParser.h"
#include "shared/Messages.h"

namespace rimbalo {

// How a text load ended.
enum class TextLoadResult {
  Loaded,      // rows read (an empty file too, which empties the table)
  NotLoaded,   // refused or failed, its message shown
  ZipArchive,  // a zip archive, left to the caller: nothing shown, the table as it was
};

// Reads a text data file into `table`, replacing its rows. What the file is not (an old
// workbook, a PDF, bytes no text encoding reads) is refused with a message naming it,
// the table as it was. A file that cannot be opened leaves the table as it was and shows
// the path, msg::kFileNotOpened and the system's reason; a read error after the rows began
// keeps the rows read so far and shows msg::kReadFailedPartly. What the load noted (short
// rows, figures or characters it could not read) is told in one box after it.
TextLoadResult LoadTextDataFile(const std::filesystem::path& path, CompanyTable& table,
                                Messages& messages);

// Shows, in one box, what a load noted; nothing when it noted nothing.
void ReportLoadNotes(const LoadNotes& notes, Messages& messages);

// Shows the box of a file that could not be opened: its path, msg::kFileNotOpened and why.
void ReportOpenFailure(const std::filesystem::path& path, const std::string& reason,
                       Messages& messages);

// Shows message `id`, whose %s takes the file's path.
void ShowFileMessage(int id, const std::filesystem::path& path, Messages& messages);

}  // namespace rimbalo
