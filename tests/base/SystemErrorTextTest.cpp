#include "base/SystemErrorText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/MoveWithoutReplacing.h"
#include "base/Utf8Text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace rimbalo {
namespace {

// Whether `text` is UTF-8 that a message can show as it is: decodable, on one line.
bool ShowableOnOneLine(const std::string& text) {
  return Utf16Length(text) >= 0 && text.find_first_of("\r\n") == std::string::npos;
}

TEST(SystemErrorText, AFilesystemErrorKeepsItsPathAndReadsAsUtf8) {
  namespace fs = std::filesystem;
  const fs::path missing = fs::temp_directory_path() / "rimbalo-no-such-folder" / "a" / "b";
  try {
    fs::create_directory(missing);
    FAIL() << "made a folder under a missing one";
  } catch (const fs::filesystem_error& e) {
    const std::string text = ExceptionText(e);
    EXPECT_TRUE(ShowableOnOneLine(text)) << text;
    EXPECT_NE(text.find("rimbalo-no-such-folder"), std::string::npos) << text;
  }
}

#ifdef _WIN32
// The Windows tests run with a Japanese locale where the build machine has one; Windows'
// messages then come in Japanese, as on the systems the program is made for.
bool JapaneseSystem() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

TEST(SystemErrorText, WindowsMessagesComeInUtf8WithoutTheirLineBreak) {
  if (!JapaneseSystem()) GTEST_SKIP() << "Windows' messages are not in Japanese here";
  EXPECT_EQ(ErrorText(std::error_code(ERROR_ACCESS_DENIED, std::system_category())),
            "アクセスが拒否されました。");
  EXPECT_EQ(ExceptionText(std::system_error(ERROR_DISK_FULL, std::system_category(), "保存")),
            "保存: ディスクがいっぱいです。");
}

TEST(SystemErrorText, ASaveUnderADeviceNameTellsWhyInJapanese) {
  if (!JapaneseSystem()) GTEST_SKIP() << "Windows' messages are not in Japanese here";
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "rimbalo-device-name";
  fs::create_directories(folder);
  std::ofstream(folder / "saved.tmp") << "x";
  const std::error_code error =
      MoveWithoutReplacing(folder / "saved.tmp", folder / "NUL.txt_a.xlsx");
  fs::remove_all(folder);
  ASSERT_TRUE(error);
  const std::string text = ErrorText(error);
  EXPECT_TRUE(ShowableOnOneLine(text)) << text;
  EXPECT_NE(text.find("デバイス"), std::string::npos) << text;
}
#endif

}  // namespace
}  // namespace rimbalo
