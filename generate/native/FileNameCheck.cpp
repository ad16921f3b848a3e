#include "generate/native/FileNameCheck.h"

#include "base/Utf8Path.h"
#include "generate/AutomationError.h"

namespace rimbalo {

void CheckFileNameLength(const std::filesystem::path& file) {
  constexpr size_t kNameMax = 255;
  const std::string name = file.filename().string();
  if (name.size() > kNameMax) {
    throw AutomationError("ファイル名が長すぎるため保存できません（" + std::to_string(name.size()) +
                          "バイト、255バイトまで）\n" + name);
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
