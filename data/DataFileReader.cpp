#include "data/DataFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/Utf8Path.h"
#include "data/Cp932.h"
#include "data/DataFileParser.h"
#include "data/TextFormat.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {
namespace {

constexpr size_t kChunkSize = size_t{1} << 20;

// Closes a descriptor when the load leaves, whichever way.
struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens `path` for reading only, as an existing regular file; -1 when that fails, with
// errno set (EISDIR for a folder, EINVAL for anything else that is no regular file).
int OpenExistingFile(const std::filesystem::path& path) {
  // Non-blocking, so that a named pipe cannot hold the window; only regular files pass.
#ifdef _WIN32
  // Binary, so no line end is translated; the path goes as the system's wide text.
  const int fd = ::_wopen(path.c_str(), O_RDONLY | O_BINARY);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
#endif
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = ::fstat(fd, &st) == 0 ? (S_ISDIR(st.st_mode) ? EISDIR : EINVAL) : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Reserves room for the rows a file of `fileSize` bytes will give, judged from the rows the
// first `firstBytes` bytes gave. Reserved pages cost no memory until they are written.
void ReserveRows(CompanyTable& table, size_t firstBytes, size_t fileSize) {
  if (table.RowCount() == 0 || firstBytes >= fileSize) return;
  const double rows = 1.05 * table.RowCount() * (static_cast<double>(fileSize) / firstBytes);
  if (rows < static_cast<double>(std::numeric_limits<int>::max())) {
    table.Reserve(static_cast<int>(rows) + 16, fileSize + fileSize / 4);
  }
}

// Reads the whole file once to learn its encoding and line ends; false on a read error.
bool DetectFormat(int fd, char* buffer, DataFileFormat& format) {
  DataFileFormatDetector detector;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, kChunkSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    detector.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  format = detector.Result();
  return ::lseek(fd, 0, SEEK_SET) == 0;
}

// The message for a file the detection tells is no data file, or 0.
int RefusalOf(DataFileKind kind) {
  switch (kind) {
    case DataFileKind::OldWorkbook:
      return msg::kDataIsOldWorkbook;
    case DataFileKind::EncryptedWorkbook:
      return msg::kDataIsEncryptedWorkbook;
    case DataFileKind::Pdf:
      return msg::kDataIsPdf;
    case DataFileKind::Binary:
      return msg::kDataIsBinary;
    default:
      return 0;
  }
}

}  // namespace

void ShowFileMessage(int id, const std::filesystem::path& path, Messages& messages) {
  messages.Show(FormatString(id, {PathToUtf8(path)}), MessageStyle::Error);
}

void ReportOpenFailure(const std::filesystem::path& path, const std::string& reason,
                       Messages& messages) {
  const auto failed = LookupString(msg::kFileNotOpened);
  const auto label = LookupString(msg::kReason);
  if (!failed || !label) return;
  std::string text = PathToUtf8(path) + "\n" + std::string(*failed);
  if (!reason.empty()) text += "\n" + std::string(*label) + reason;
  messages.Show(text, MessageStyle::Error);
}

void ReportLoadNotes(const LoadNotes& notes, Messages& messages) {
  // One box for all of them, so a load is never followed by a row of boxes.
  std::string text;
  const auto add = [&text](const std::string& paragraph) {
    if (paragraph.empty()) return;
    if (!text.empty()) text += "\n\n";
    text += paragraph;
  };
  const UnreadableFigures& unreadable = notes.unreadable;
  if (unreadable.count > 0) {
    add(FormatString(msg::kUnreadableFigures,
                     {std::to_string(unreadable.count), std::to_string(unreadable.firstRow + 1),
                      std::to_string(unreadable.firstColumn + 1)}));
  }
  if (notes.shortRows.count > 0) {
    add(FormatString(msg::kShortRows, {std::to_string(notes.shortRows.count),
                                       std::to_string(notes.shortRows.firstRow + 1)}));
  }
  if (notes.replaced.count > 0) {
    add(FormatString(msg::kReplacedCharacters, {std::to_string(notes.replaced.count),
                                                std::to_string(notes.replaced.firstRow + 1)}));
  }
  if (notes.dropped.count > 0) {
    add(FormatString(msg::kDroppedNulBytes, {std::to_string(notes.dropped.count),
                                             std::to_string(notes.dropped.firstRow + 1)}));
  }
  // A warning: the rows did load.
  if (!text.empty()) messages.Show(text, MessageStyle::Warning);
}

TextLoadResult LoadTextDataFile(const std::filesystem::path& path, CompanyTable& table,
                                Messages& messages) {
  Cp932Decoder decoder;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunkSize]);
  if (!decoder.Valid() || !buffer) {
    ShowMessageById(messages, msg::kFileObjectNotMade, "", MessageStyle::Error);
    return TextLoadResult::NotLoaded;
  }
  const FileCloser file{OpenExistingFile(path)};
  if (file.fd < 0) {
    const int error = errno;
    std::error_code ignored;
    // Windows refuses a folder as access denied: asked of the path itself.
    if (error == EISDIR || std::filesystem::is_directory(path, ignored)) {
      ShowFileMessage(msg::kDataIsFolder, path, messages);
    } else if (error == EINVAL) {
      ReportOpenFailure(path, std::string(LookupString(msg::kNotRegularFile).value_or("")),
                        messages);
    } else {
      ReportOpenFailure(path, std::generic_category().message(error), messages);
    }
    return TextLoadResult::NotLoaded;
  }

  struct stat st;
  const size_t fileSize = ::fstat(file.fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  DataFileFormat format;
  if (!DetectFormat(file.fd, buffer.get(), format)) {
    // Nothing was read into the list yet.
    ShowMessageById(messages, msg::kReadFailedUnchanged, PathToUtf8(path) + "\n",
                    MessageStyle::Error);
    return TextLoadResult::NotLoaded;
  }
  if (format.kind == DataFileKind::ZipArchive) return TextLoadResult::ZipArchive;
  if (const int refusal = RefusalOf(format.kind)) {
    ShowFileMessage(refusal, path, messages);
    return TextLoadResult::NotLoaded;
  }
  if (format.kind == DataFileKind::Empty) {
    table.Clear();
    ShowFileMessage(msg::kDataIsEmpty, path, messages);
    return TextLoadResult::Loaded;
  }
  LoadNotes notes;
  try {
    DataFileParser parser(table, decoder, format);
    // Cell text is about the size of the file; reserved pages cost nothing until written.
    table.Reserve(0, fileSize + fileSize / 4);
    bool estimated = false;
    while (!parser.Ended()) {
      const ssize_t n = ::read(file.fd, buffer.get(), kChunkSize);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ShowMessageById(messages, msg::kReadFailedPartly, PathToUtf8(path) + "\n",
                        MessageStyle::Error);
        return TextLoadResult::NotLoaded;
      }
      if (n == 0) break;
      parser.Feed(std::string_view(buffer.get(), static_cast<size_t>(n)));
      if (!estimated) {
        // The first chunk tells how long lines are, so the row arrays need not regrow.
        estimated = true;
        ReserveRows(table, static_cast<size_t>(n), fileSize);
      }
    }
    parser.Finish();
    notes = parser.Notes();
  } catch (const std::bad_alloc&) {
    ShowMessageById(messages, msg::kReadFailedPartly, PathToUtf8(path) + "\n", MessageStyle::Error);
    return TextLoadResult::NotLoaded;
  } catch (const std::length_error&) {
    ShowMessageById(messages, msg::kReadFailedPartly, PathToUtf8(path) + "\n", MessageStyle::Error);
    return TextLoadResult::NotLoaded;
  }
  ReportLoadNotes(notes, messages);
  return TextLoadResult::Loaded;
}

}  // namespace rimbalo
