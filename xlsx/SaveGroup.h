#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace rimbalo::xlsx {

// Durable saves in groups. A saved workbook's data must be on the disk before its final
// name exists, or a power loss can leave an empty file under that name; a sync per file
// costs ten times what the rest of a save does. While a SaveGroup is open on a thread,
// that thread's Workbook::SaveAs calls write their files under temporary names and leave
// them pending; Place() syncs the file system once and only then gives each file its name.
// It runs when 32 files are pending, when the oldest has waited a second, and at the end.
// Without a group (and on Windows) every save syncs its own file.
class SaveGroup {
 public:
  SaveGroup();
  // Places what is still pending; failures are lost here, so call Place() first.
  ~SaveGroup();
  SaveGroup(const SaveGroup&) = delete;
  SaveGroup& operator=(const SaveGroup&) = delete;

  // A pending file that could not get its name (its temporary file is removed).
  struct Failure {
    std::filesystem::path target;
    std::string reason;  // the message, with the file's name
    bool lastSaved;      // the last file saved before this Place
  };
  // Gives every pending file its name, and returns those that failed.
  std::vector<Failure> Place();

  // The group open on this thread, or nullptr.
  static SaveGroup* Current();
  // Whether a pending file is to become `target`.
  bool Holds(const std::filesystem::path& target) const;
  // Takes over a written temporary file `temp` to become `target`, with its cleanup
  // ticket; places the group when it is due, throwing Error for the first failure.
  void Add(const std::filesystem::path& temp, const std::filesystem::path& target, int ticket);

 private:
  struct Pending {
    std::filesystem::path temp;
    std::filesystem::path target;
    int ticket;
  };
  std::vector<Pending> pending_;
  std::chrono::steady_clock::time_point oldest_;
  SaveGroup* outer_;
};

// Forces the data of an open file to the disk; 0, or -1 with errno set.
int SyncData(int fd);

}  // namespace rimbalo::xlsx
