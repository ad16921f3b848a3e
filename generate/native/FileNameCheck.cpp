#include "generate/native/FileNameCheck.h"

#include "base/Utf8Path.h"
#include "res/StringTable.h"
#include "generate/AutomationError.h"
#include "res/Ids.h"

namespace rimbalo {

void CheckFileNameLength(const std::filesystem::path& file) {
  constexpr size_t kNameMax = 255;
  // The native form counts what the file system counts: UTF-16 units on Windows (NTFS),
  // bytes elsewhere.
  const size_t length = file.filename().native().size();
  if (length > kNameMax) {
#ifdef _WIN32
    const int tooLong = msg::kFileNameTooLongCharacters;
#else
    const int tooLong = msg::kFileNameTooLongBytes;
#endif
    throw AutomationError(FormatString(
        tooLong, {std::to_string(length), std::to_string(kNameMax), PathToUtf8(file.filename())}));
  }
}

void CheckNotTaken(const std::filesystem::path& file, int messageId) {
  std::error_code ec;
  // symlink_status: a dangling link also stands in the way.
  const auto type = std::filesystem::symlink_status(file, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
    throw AutomationError(FormatString(messageId, {PathToUtf8(file)}));
  }
}

}  // namespace rimbalo
