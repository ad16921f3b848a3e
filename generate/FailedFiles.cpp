#include "generate/FailedFiles.h"

#include <algorithm>

#include "base/Utf8Path.h"
#include "base/Utf8Text.h"
#include "generate/AutomationError.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

void FailedFiles::Add(Messages& messages, const std::filesystem::path& file,
                      const std::string& description) {
  ++count_;
  if (messages.ListsEveryFailure()) {
    ReportAutomationError(messages, AutomationError(description));
    return;
  }
  kept_.push_back({file, description});
}

void FailedFiles::ReportKept(Messages& messages) {
  if (kept_.size() == 1) {
    ReportAutomationError(messages, AutomationError(kept_.front().description));
  } else if (kept_.size() > 1) {
    const int total = static_cast<int>(kept_.size());
    std::string text = FormatString(msg::kFilesNotMade, {std::to_string(total)}) + "\n";
    const int named = std::min(total, kNamedInBox);
    for (int i = 0; i < named; ++i)
      text += FormatString(msg::kListedItem, {PathToUtf8(kept_[i].file.filename())}) + "\n";
    if (total > named)
      text += FormatString(msg::kListedItem,
                           {FormatString(msg::kMoreFiles, {std::to_string(total - named)})}) +
              "\n";
    text += "\n" + std::string(LookupString(msg::kFirstError).value_or("")) + "\n" +
            CutUtf8Bytes(kept_.front().description, 511);
    messages.Show(text, MessageStyle::Error);
  }
  kept_.clear();
}

}  // namespace rimbalo
