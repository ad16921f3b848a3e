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

#include "base/Utf8Path.h"
#include "data/Cp932.h"
#include "data/DataFileParser.h"
#include "data/StringTable.h"
#include "data/TextFormat.h"
#include "res/Ids.h"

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

// Opens `path` for reading only, as an existing regular file; -1 when that fails.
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
    ::close(fd);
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

// Tells, once, how many figures are not numbers and where the first one stands.
void ReportUnreadableFigures(const UnreadableFigures& unreadable, Messages& messages) {
  if (unreadable.count == 0) return;
  const auto text = LookupString(msg::kUnreadableFigures);
  if (!text) return;
  // The string holds three %d: the count, the row and the column, both from 1.
  const int values[] = {unreadable.count, unreadable.firstRow + 1, unreadable.firstColumn + 1};
  std::string message;
  size_t from = 0;
  for (const int value : values) {
    const size_t at = text->find("%d", from);
    if (at == std::string_view::npos) break;
    message.append(text->substr(from, at - from));
    message += std::to_string(value);
    from = at + 2;
  }
  message.append(text->substr(from));
  messages.Show(message, MessageStyle::Warning);
}

}  // namespace

bool LoadDataFile(const std::filesystem::path& path, CompanyTable& table, Messages& messages) {
  Cp932Decoder decoder;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunkSize]);
  if (!decoder.Valid() || !buffer) {
    ShowMessageById(messages, msg::kFileObjectNotMade, "", MessageStyle::Error);
    return false;
  }
  const FileCloser file{OpenExistingFile(path)};
  if (file.fd < 0) {
    ShowMessageById(messages, msg::kFileNotOpened, PathToUtf8(path) + "\n", MessageStyle::Error);
    return false;
  }

  struct stat st;
  const size_t fileSize = ::fstat(file.fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  DataFileFormat format;
  if (!DetectFormat(file.fd, buffer.get(), format)) {
    ShowMessageById(messages, msg::kReadFailedPartly, PathToUtf8(path) + "\n", MessageStyle::Error);
    return false;
  }
  UnreadableFigures unreadable;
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
        return false;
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
    unreadable = parser.Unreadable();
  } catch (const std::bad_alloc&) {
    ShowMessageById(messages, msg::kReadFailedPartly, PathToUtf8(path) + "\n", MessageStyle::Error);
    return false;
  } catch (const std::length_error&) {
    ShowMessageById(messages, msg::kReadFailedPartly, PathToUtf8(path) + "\n", MessageStyle::Error);
    return false;
  }
  ReportUnreadableFigures(unreadable, messages);
  return true;
}

}  // namespace rimbalo
