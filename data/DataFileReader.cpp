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

namespace rimbalo {
namespace {

constexpr int kMsgObjectFailed = 30007;
constexpr int kMsgOpenFailed = 30003;
constexpr int kMsgReadFailed = 30300;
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

}  // namespace

bool LoadDataFile(const std::filesystem::path& path, CompanyTable& table, Messages& messages) {
  Cp932Decoder decoder;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunkSize]);
  if (!decoder.Valid() || !buffer) {
    ShowMessageById(messages, kMsgObjectFailed, "", MessageStyle::Error);
    return false;
  }
  const FileCloser file{OpenExistingFile(path)};
  if (file.fd < 0) {
    ShowMessageById(messages, kMsgOpenFailed, PathToUtf8(path) + "\n", MessageStyle::Error);
    return false;
  }

  struct stat st;
  const size_t fileSize = ::fstat(file.fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  try {
    DataFileParser parser(table, decoder);
    // Cell text is about the size of the file; reserved pages cost nothing until written.
    table.Reserve(0, fileSize + fileSize / 4);
    bool estimated = false;
    while (!parser.Ended()) {
      const ssize_t n = ::read(file.fd, buffer.get(), kChunkSize);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ShowMessageById(messages, kMsgReadFailed, PathToUtf8(path) + "\n", MessageStyle::Error);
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
  } catch (const std::bad_alloc&) {
    ShowMessageById(messages, kMsgReadFailed, PathToUtf8(path) + "\n", MessageStyle::Error);
    return false;
  } catch (const std::length_error&) {
    ShowMessageById(messages, kMsgReadFailed, PathToUtf8(path) + "\n", MessageStyle::Error);
    return false;
  }
  return true;
}

}  // namespace rimbalo
