/*
 * Collects the temporary files of finished saves in a list and turns them into final files in
 * batches. Add appends to the list and, once the batch is large or old enough, calls Place, which
 * outside Windows syncs each file system involved before it moves anything. Groups nest through a
 * thread-local pointer: the constructor installs the new group and the destructor restores the
 * previous one, so groups on a thread must close in reverse order of opening.
 */
#include "xlsx/SaveGroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>

#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <set>

#include "base/ExitCleanup.h"
#include "base/MoveWithoutReplacing.h"
#include "base/SystemErrorText.h"
#include "base/Utf8Path.h"
#include "res/StringTable.h"
#include "res/Ids.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

constexpr size_t kMaxPending = 32;
constexpr std::chrono::seconds kMaxWait{1};

thread_local SaveGroup* current = nullptr;

}  // namespace

// Forces the file's data to the disk; 0 on success, else -1 with errno set.
int SyncData(int fd) {
#ifdef _WIN32
  return ::_commit(fd);
#else
  return ::fdatasync(fd);
#endif
}

SaveGroup::SaveGroup() : outer_(current) {
  current = this;
}

SaveGroup::~SaveGroup() {
  Place();
  current = outer_;
}

SaveGroup* SaveGroup::Current() {
  return current;
}

bool SaveGroup::Holds(const std::filesystem::path& target) const {
  for (const Pending& p : pending_) {
    if (p.target == target) return true;
  }
  return false;
}

void SaveGroup::Add(const std::filesystem::path& temp, const std::filesystem::path& target,
                    int ticket) {
  const auto now = std::chrono::steady_clock::now();
  if (pending_.empty()) oldest_ = now;
  pending_.push_back({temp, target, ticket});
  // The age is checked only when a file is added; no timer runs, so a last file stays pending
  // until the next Add or Place.
  if (pending_.size() < kMaxPending && now - oldest_ < kMaxWait) return;
  const std::vector<Failure> failures = Place();
  if (!failures.empty()) {
    throw Error(failures.front().reason);
  }
}

std::vector<SaveGroup::Failure> SaveGroup::Place() {
  std::vector<Failure> failures;
  if (pending_.empty()) return failures;
  std::vector<Pending> pending;
  // Emptying the member list first means a later Place, such as the destructor's, cannot move the
  // same file twice.
  pending.swap(pending_);
  // One sync per file system carries every pending file's data to the disk.
  int syncError = 0;
#ifndef _WIN32
  std::set<dev_t> synced;
  for (const Pending& p : pending) {
    struct stat st;
    if (::stat(p.temp.c_str(), &st) != 0 || synced.count(st.st_dev)) continue;
    const int fd = ::open(p.temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) syncError = syncError ? syncError : errno;
    if (fd >= 0) ::close(fd);
    synced.insert(st.st_dev);
  }
#endif
  for (const Pending& p : pending) {
    // A sync error on one file system fails the whole batch: nothing is moved, and every file is
    // reported.
    std::error_code err = std::error_code(syncError, std::generic_category());
    if (!err) err = MoveWithoutReplacing(p.temp, p.target);
    if (err) {
      std::error_code ec;
      std::filesystem::remove(p.temp, ec);
      failures.push_back(
          {p.target,
           err == std::errc::file_exists
               ? FormatString(msg::kSaveTargetExists, {PathToUtf8(p.target)})
               : FormatString(msg::kSaveFileFailedBecause, {PathToUtf8(p.target), ErrorText(err)}),
           &p == &pending.back()});
    }
    ForgetPath(p.ticket);
  }
  return failures;
}

}  // namespace rimbalo::xlsx
