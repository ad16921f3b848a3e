#include "base/MoveWithoutReplacing.h"

#ifdef _WIN32
#include <windows.h>

namespace rimbalo {
namespace {

std::error_code LastError() {
  const DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
    return std::make_error_code(std::errc::file_exists);
  return std::error_code(static_cast<int>(e), std::system_category());
}

}  // namespace

std::error_code MoveWithoutReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  if (GetLastError() != ERROR_NOT_SAME_DEVICE) return LastError();
  if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
    return std::make_error_code(std::errc::file_exists);
  const auto temp = to.parent_path() / (L".rimbalo-" + std::to_wstring(GetCurrentProcessId()) +
                                        L"-" + std::to_wstring(GetTickCount64()) + L".tmp");
  if (!CopyFileW(from.c_str(), temp.c_str(), TRUE)) return LastError();
  if (!MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const auto error = LastError();
    DeleteFileW(temp.c_str());
    return error;
  }
  DeleteFileW(from.c_str());
  return {};
}

}  // namespace rimbalo

#else
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace rimbalo {
namespace {

std::error_code Errno(int e) {
  return std::error_code(e, std::generic_category());
}

// Renames `from` to `to` unless `to` exists: the kernel's no-replace rename, or a hard
// link and unlink where the file system lacks it. Returns 0 or an errno value.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from, to) != 0) return errno;
  unlink(from);
  return 0;
}

// Copies the content of `from` into the open file `out`, then flushes it to disk.
int CopyInto(const char* from, int out) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  char buffer[64 * 1024];
  int result = 0;
  while (true) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out, buffer + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        result = errno;
        break;
      }
      off += w;
    }
    if (result != 0) break;
  }
  close(in);
  if (result == 0 && fsync(out) != 0) result = errno;
  return result;
}

}  // namespace

std::error_code MoveWithoutReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
  int r = RenameNoReplace(from.c_str(), to.c_str());
  if (r != EXDEV) return r == 0 ? std::error_code() : Errno(r);

  // Another file system: fail early when the name is taken, then copy beside it.
  if (access(to.c_str(), F_OK) == 0) return Errno(EEXIST);
  std::string temp = (to.parent_path() / ".rimbalo-XXXXXX").string();
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return Errno(errno);
  fchmod(out, 0644);  // as a document saved in place would be, not mkostemp's 0600
  r = CopyInto(from.c_str(), out);
  if (close(out) != 0 && r == 0) r = errno;
  if (r == 0) r = RenameNoReplace(temp.c_str(), to.c_str());
  if (r != 0) {
    unlink(temp.c_str());
    return Errno(r);
  }
  unlink(from.c_str());
  return {};
}

}  // namespace rimbalo

#endif  // _WIN32
