/*
 * Ties the first line of the version history to the build's version macro.
 */
#include "dialog/VersionHistory.h"

#include <gtest/gtest.h>

namespace rimbalo {
namespace {

TEST(VersionHistory, NewestFirstAndTheNewestIsThisBuildsVersion) {
  const std::string text = VersionHistoryText();
  EXPECT_EQ(text.rfind(std::string("Ver. ") + RIMBALO_VERSION + " ", 0), 0u)
      << "the installer and the package say " << RIMBALO_VERSION << "; About says " << text;
  // Skips the first line and its CR LF; the older entries must match exactly.
  EXPECT_EQ(text.substr(text.find("\r\n") + 2),
            "Ver. 1.01 2022.11.14 Windows 11対応\r\nVer. 1.00 2015.05.23 新規作成\r\n");
}

}  // namespace
}  // namespace rimbalo
