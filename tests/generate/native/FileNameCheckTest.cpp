/*
 * Checks the length at which a file name is refused, using names just inside and just outside the
 * limit. One table carries the answer for both platforms, and the build picks the column that
 * applies.
 */
#include "generate/native/FileNameCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Utf8Path.h"
#include "generate/AutomationError.h"

namespace rimbalo::test {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Names at the limits: UTF-16 units on Windows, bytes elsewhere.
TEST(CheckFileNameLength, CountsWhatTheFileSystemCounts) {
  // 東 is one UTF-16 unit but three bytes: 84 of them with ".xlsx" make 89 units, yet 252 + 5 = 257
  // bytes. The four-byte character takes two units, so 125 of them make 250 + 5 = 255.
  const struct {
    std::string name;
    bool fitsWindows;
    bool fitsLinux;
  } cases[] = {
      {Repeat("a", 250) + ".xlsx", true, true},                  // 255 both
      {Repeat("a", 251) + ".xlsx", false, false},                // 256 both
      {Repeat("東", 83) + ".xlsx", true, true},                  // 88 units, 254 bytes
      {Repeat("東", 84) + ".xlsx", true, false},                 // 89 units, 257 bytes
      {"0012_" + Repeat("東", 246) + ".pdf", true, false},       // 255 units
      {"0012_" + Repeat("東", 247) + ".pdf", false, false},      // 256 units
      {Repeat("\xF0\xA0\x80\x8B", 125) + ".xlsx", true, false},  // pairs: 255 units
      {Repeat("\xF0\xA0\x80\x8B", 126) + ".xlsx", false, false},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    const bool fits = c.fitsWindows;
#else
    const bool fits = c.fitsLinux;
#endif
    // The folder in front must not count, or the 255-unit names would fail.
    const auto file = PathFromUtf8("out") / PathFromUtf8(c.name);
    std::string error;
    try {
      CheckFileNameLength(file);
    } catch (const AutomationError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.empty(), fits) << c.name << "\n" << error;
    if (!fits) {
      EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace rimbalo::test
