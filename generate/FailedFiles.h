#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "shared/Messages.h"

namespace rimbalo {

// A document of the run that was not made, and the text that tells why.
struct FailedFile {
  std::filesystem::path file;
  std::string description;  // as shown when it is the only failure
};

// The text of one box for several failures: `heading`, the first FailedFiles::kNamedInBox
// of `names` and how many more, then the first failure's description.
std::string FailureListText(const std::string& heading, const std::vector<std::string>& names,
                            const std::string& firstDescription);

// The documents of one run that failed. A log takes one line per document as it fails;
// a window gets one box at the end, however many failed (LibreOffice killed, a broken
// template), instead of a box per document to click away.
class FailedFiles {
 public:
  // Documents named by name in the one box; the rest are counted.
  static constexpr int kNamedInBox = 5;

  // Shows `description` at once where `messages` is a log, else keeps it for the one box.
  // A log hears a `cause` (the description when empty) once: the documents that fail
  // for it again are kept and told by name and count at the end.
  void Add(Messages& messages, const std::filesystem::path& file, const std::string& description,
           const std::string& cause = {});
  // Shows what was kept: a single failure as it is, several in one box naming the first
  // kNamedInBox documents and the count; for a log, the documents that failed for a
  // cause told before. Empties the lists.
  void ReportKept(Messages& messages);
  // Counts `files` documents not made whose failure was already shown.
  void CountShown(int files) { count_ += files; }
  // How many documents failed so far.
  int Count() const { return count_; }

 private:
  std::vector<FailedFile> kept_;
  // A log's causes in the order first told: the document told, and those that failed
  // for the same cause later.
  struct Cause {
    std::string text;
    std::filesystem::path told;
    std::vector<std::filesystem::path> later;
  };
  std::vector<Cause> causes_;
  int count_ = 0;
};

}  // namespace rimbalo
