/*
 * Builds the help text by putting the folders, one indented line each, into a string-table
 * message.
 */
#include "batch/Usage.h"

#include "base/Utf8Path.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

std::string UsageText(const std::vector<std::filesystem::path>& templateFolders) {
  std::string folders;
  for (const std::filesystem::path& folder : templateFolders) {
    // Separates folders only, so the list ends without a newline.
    if (!folders.empty()) folders += '\n';
    folders += std::string(27, ' ') + PathToUtf8(folder);
  }
  return FormatString(msg::kBatchUsage, {folders});
}

}  // namespace rimbalo
