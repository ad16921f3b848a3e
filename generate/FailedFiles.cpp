/*
 * Gathers the documents a run failed to make and words the messages about them. Add asks the
 * Messages object whether it lists every failure: if so, the first failure of each cause is shown
 * at once and repeats go to causes_; if not, everything waits in kept_. ReportKept shows and
 * empties both lists, so it belongs after the last Add, while the count stays.
 */
#include "generate/FailedFiles.h"

#include <algorithm>

#include "base/Utf8Path.h"
#include "base/Utf8Text.h"
#include "generate/AutomationError.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

namespace {

// `heading`, then the first FailedFiles::kNamedInBox of `names` a line each and how many more.
std::string NamesText(const std::string& heading, const std::vector<std::string>& names) {
  const int total = static_cast<int>(names.size());
  std::string text = heading + "\n";
  const int named = std::min(total, FailedFiles::kNamedInBox);
  for (int i = 0; i < named; ++i) text += FormatString(msg::kListedItem, {names[i]}) + "\n";
  // Eight names give five lines and one for the other 3; exactly five give no extra line.
  if (total > named) {
    text += FormatString(msg::kListedItem,
                         {FormatString(msg::kMoreFiles, {std::to_string(total - named)})}) +
            "\n";
  }
  return text;
}

}  // namespace

std::string FailureListText(const std::string& heading, const std::vector<std::string>& names,
                            const std::string& firstDescription) {
  // The 511-byte cut covers the description alone, not the heading or names.
  return NamesText(heading, names) + "\n" +
         std::string(LookupString(msg::kFirstError).value_or("")) + "\n" +
         CutUtf8Bytes(firstDescription, 511);
}

void FailedFiles::Add(Messages& messages, const std::filesystem::path& file,
                      const std::string& description, const std::string& cause) {
  ++count_;
  if (messages.ListsEveryFailure()) {
    // Without a cause, failures group only when their descriptions match exactly.
    const std::string& key = cause.empty() ? description : cause;
    for (Cause& told : causes_) {
      if (told.text != key) continue;
      told.later.push_back(file);  // a full folder fails every document: said once, counted
      return;
    }
    causes_.push_back({key, file, {}});
    ReportAutomationError(messages, AutomationError(description));
    return;
  }
  kept_.push_back({file, description});
}

void FailedFiles::ReportKept(Messages& messages) {
  for (const Cause& cause : causes_) {
    // A cause met once was already shown in full by Add.
    if (cause.later.empty()) continue;
    std::vector<std::string> names;
    for (const auto& file : cause.later) names.push_back(PathToUtf8(file.filename()));
    const std::string heading =
        FormatString(msg::kSameCauseFiles,
                     {PathToUtf8(cause.told.filename()), std::to_string(cause.later.size())});
    std::string text = NamesText(heading, names);
    // Drops the newline NamesText puts after its last line; the text is never empty here.
    text.pop_back();
    messages.Show(text, MessageStyle::Error);
  }
  causes_.clear();
  if (kept_.size() == 1) {
    ReportAutomationError(messages, AutomationError(kept_.front().description));
  } else if (kept_.size() > 1) {
    std::vector<std::string> names;
    for (const FailedFile& failed : kept_) names.push_back(PathToUtf8(failed.file.filename()));
    const std::string heading = FormatString(msg::kFilesNotMade, {std::to_string(kept_.size())});
    messages.Show(FailureListText(heading, names, kept_.front().description), MessageStyle::Error);
  }
  kept_.clear();
}

}  // namespace rimbalo
