/*
 * Pins down where a data file is searched for and what the user is told when it is absent. The
 * folder list is built from the program's folder, environment variables and a package folder; the
 * variables come through a lookup function, so the cases never touch the real environment. The
 * search then walks such a list on real temporary folders, and the places it tried are the kind of
 * list the error message prints.
 */
#include "shared/DataFileLookup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/Utf8Path.h"
#include "res/Ids.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempFolder.h"

namespace rimbalo::test {
namespace {

using Paths = std::vector<std::filesystem::path>;

#ifdef _WIN32
TEST(DataFileFolders, OnlyBesideTheProgramOnWindows) {
  EXPECT_EQ(DataFileFolders("C:/Rimbalo"), Paths{"C:/Rimbalo"});
}
#else
TEST(DataFileFolders, ExecutableThenUserThenSharedThenTheBuildsOwn) {
  // The tail expected whenever XDG_DATA_DIRS gives no usable folder: the two standard shared
  // folders, then the package folder passed in as the last argument.
  const Paths system{"/usr/local/share/rimbalo", "/usr/share/rimbalo", "/pkg"};
  // Takes the first list by value, so appending the tail changes only the copy.
  const auto with = [](Paths first, const Paths& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  // Expected lists are compared whole, so order and repeats count. In the XDG_DATA_DIRS case,
  // "/opt/share/" gives /opt/share/rimbalo, "share" and the empty entry are dropped, and the final
  // "/opt/share" adds nothing because it names the same folder despite the missing slash.
  const struct {
    const char* what;
    std::map<std::string, std::string> environment;
    Paths expected;
  } cases[] = {
      {"home only",
       {{"HOME", "/home/u"}},
       with({"/opt/bin", "/home/u/.local/share/Rimbalo"}, system)},
      {"XDG_DATA_HOME wins over HOME",
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}},
       with({"/opt/bin", "/data/Rimbalo"}, system)},
      {"relative XDG_DATA_HOME is ignored",
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}},
       with({"/opt/bin", "/home/u/.local/share/Rimbalo"}, system)},
      {"empty XDG_DATA_HOME is ignored",
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}},
       with({"/opt/bin", "/home/u/.local/share/Rimbalo"}, system)},
      {"no home at all", {}, with({"/opt/bin"}, system)},
      {"XDG_DATA_DIRS in its order, relative entries and repeats passed over",
       {{"XDG_DATA_DIRS", "/opt/share/:share:/usr/share::/opt/share"}},
       {"/opt/bin", "/opt/share/rimbalo", "/usr/share/rimbalo", "/pkg"}},
      {"a folder listed twice is looked in once",
       {{"XDG_DATA_DIRS", "/:/"}},
       {"/opt/bin", "/rimbalo", "/pkg"}},
      {"XDG_DATA_DIRS naming no absolute folder is as if unset",
       {{"XDG_DATA_DIRS", "share"}},
       with({"/opt/bin"}, system)},
  };
  for (const auto& c : cases) {
    const auto lookup = [&](const char* name) -> const char* {
      const auto it = c.environment.find(name);
      // Null means unset, which differs from a variable set to an empty string; the returned
      // pointer stays valid because the case's map outlives the call.
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(DataFileFolders("/opt/bin", lookup, "/pkg"), c.expected) << c.what;
  }
  // The build installed under /usr/local is looked for there, once.
  EXPECT_EQ(SharedDataFolders([](const char*) { return nullptr; }, "/usr/local/share/rimbalo/"),
            (Paths{"/usr/local/share/rimbalo", "/usr/share/rimbalo"}));
}
#endif

TEST(FindDataFile, FirstFolderHoldingAFileWinsAndPlacesAreListedUpToIt) {
  TempFolder exe, user, package;
  const Paths folders{exe.Path(), user.Path(), package.Path()};

  DataFileSearch none = FindDataFile("Org.xlsx", folders);
  EXPECT_FALSE(none.found);
  // A failed search lists every candidate as a full file path, in folder order.
  EXPECT_EQ(none.lookedAt, (Paths{exe.Path() / "Org.xlsx", user.Path() / "Org.xlsx",
                                  package.Path() / "Org.xlsx"}));

  std::filesystem::create_directory(exe.Path() / "Org.xlsx");  // a folder is not the file
  std::ofstream(user.Path() / "Org.xlsx") << "x";
  std::ofstream(package.Path() / "Org.xlsx") << "x";
  DataFileSearch found = FindDataFile("Org.xlsx", folders);
  EXPECT_EQ(found.found, user.Path() / "Org.xlsx");
  // The directory in the first folder is passed over yet still counts as a place looked at, and
  // the list stops at the hit, so the package's copy is not in it.
  EXPECT_EQ(found.lookedAt, (Paths{exe.Path() / "Org.xlsx", user.Path() / "Org.xlsx"}));
}

TEST(ShowMissingDataFile, KeepsTheMessageAndAppendsThePlaces) {
  RecordingMessages messages;
  // The second path holds Japanese text, so the message must carry paths as UTF-8 on every system.
  ShowMissingDataFile(messages, msg::kNoTemplate,
                      {"/a/Org.xlsx", PathFromUtf8("/b/データ/Org.xlsx")});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "実行ファイルと同じ場所にExcelの原本ファイルがありません\n\n探した場所：\n"
            "/a/Org.xlsx\n/b/データ/Org.xlsx");
  EXPECT_EQ(messages.shown[0].style, MessageStyle::Error);
}

}  // namespace
}  // namespace rimbalo::test
