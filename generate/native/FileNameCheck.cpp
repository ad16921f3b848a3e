#include "generate/native/FileNameCheck.h"

#include "base/Utf8Path.h"
#include "generate/AutomationError.h"

namespace rimbalo {

void CheckFileNameLength(const std::filesystem::path& file) {
  constexpr size_t kNameMax = 255;
  // The native form counts what the file system counts: UTF-16 units on Windows (NTFS),
  // bytes elsewhere.
  const size_t length = file.filename().native().size();
  if (length > kNameMax) {
#ifdef _WIN32
    const char* unit = "文字";
#else
    const char* unit = "バイト";
#endif
    throw AutomationError("ファイル名が長すぎるため保存できません（" + std::to_string(length) +
                          unit + "、" + std::to_string(kNameMax) + unit + "まで）\n" +
                          PathToUtf8(file.filename()));
  }
}

void CheckNotTaken(const std::filesystem::path& file, const char* whatWasNotDone) {
  std::error_code ec;
  // symlink_status: a dangling link also stands in the way.
  const auto type = std::filesystem::symlink_status(file, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
    throw AutomationError("「" + PathToUtf8(file) + "」は既に存在するため" + whatWasNotDone +
                          "（既存のファイルは上書きしていません）");
  }
}

}  // namespace rimbalo
