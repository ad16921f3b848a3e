/*
 * Checks how the output folder gets its name on the desktop and how it is opened afterwards. Real
 * temporary folders stand for the desktop, so existing names, plain files and access rights act as
 * they do on a disk, while a fake shell supplies the desktop path and records what is opened.
 * Creation answers with the new path, or with an empty one on failure, and can also tell through a
 * second argument which path could not be made.
 */
#include "generate/OutputFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/Utf8Path.h"
#include "tests/support/FakeShell.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempFolder.h"

namespace rimbalo::test {
namespace {

std::filesystem::path Named(const std::filesystem::path& desktop, const std::string& name) {
  return desktop / PathFromUtf8(name);
}

// The first candidate has no number, so indexes 0 to 99 give one hundred names, the last ending in
// 99.
std::string Candidate(int index) {
  return index == 0 ? "新規フォルダ" : "新規フォルダ" + std::to_string(index);
}

// Names are tried in order and the first gap is taken: with the plain name, 1 and 3 in use, the
// result is 2. A plain file blocks a name just as a folder does, but look-alikes such as 01 or a
// space before the 1 do not.
TEST(CreateOutputFolder, TakesTheFirstFreeName) {
  const struct {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::string chosen;
  } cases[] = {
      {{}, {}, "新規フォルダ"},
      {{"新規フォルダ", "新規フォルダ1", "新規フォルダ3"}, {}, "新規フォルダ2"},
      {{}, {"新規フォルダ"}, "新規フォルダ1"},
      {{"新規フォルダ"}, {"新規フォルダ1"}, "新規フォルダ2"},
      {{"新規フォルダ01", "新規フォルダ 1"}, {}, "新規フォルダ"},
  };
  for (const auto& c : cases) {
    TempFolder desktop;
    for (const auto& name : c.folders)
      std::filesystem::create_directory(Named(desktop.Path(), name));
    for (const auto& name : c.files) std::ofstream(Named(desktop.Path(), name)) << "x";
    FakeShell shell;
    shell.desktop = desktop.Path();
    const std::filesystem::path folder = CreateOutputFolder(shell);
    EXPECT_EQ(folder, Named(desktop.Path(), c.chosen));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
}

TEST(CreateOutputFolder, GivesNothingWhenNoNameCanBeMade) {
  {
    TempFolder desktop;
    // Uses up all one hundred candidates. The check for 100 below makes sure the search ends there
    // and does not go on to a higher number.
    for (int i = 0; i <= 99; ++i)
      std::filesystem::create_directory(Named(desktop.Path(), Candidate(i)));
    FakeShell shell;
    shell.desktop = desktop.Path();
    EXPECT_TRUE(CreateOutputFolder(shell).empty());
    EXPECT_FALSE(std::filesystem::exists(Named(desktop.Path(), "新規フォルダ100")));
  }
  {
    FakeShell shell;  // no desktop at all
    EXPECT_TRUE(CreateOutputFolder(shell).empty());
  }
  {
    // A desktop that cannot hold folders: a plain file, or below one.
    TempFolder root;
    std::ofstream(root.Path() / "file") << "x";
    // Neither path can become a folder: one is a file and the other would lie inside it. The fault
    // is the desktop's own, so that path is reported and not a candidate below it.
    for (const auto& desktop : {root.Path() / "file", root.Path() / "file" / "Desktop"}) {
      FakeShell shell;
      shell.desktop = desktop;
      std::filesystem::path unmade;
      EXPECT_TRUE(CreateOutputFolder(shell, &unmade).empty()) << desktop;
      EXPECT_EQ(unmade, desktop);
    }
  }
}

// Neither home nor Desktop exists at first, so both levels have to be created along with the new
// folder.
TEST(CreateOutputFolder, MakesAMissingDesktopAndNamesWhatItCouldNotMake) {
  TempFolder root;
  FakeShell shell;
  shell.desktop = root.Path() / "home" / "Desktop";
  // Filled beforehand to show that a successful call clears the caller's path instead of leaving
  // an old value in it.
  std::filesystem::path unmade = "stale";
  EXPECT_EQ(CreateOutputFolder(shell, &unmade), Named(*shell.desktop, "新規フォルダ"));
  EXPECT_TRUE(unmade.empty());

  // Every name taken: the desktop is named, since no single folder is to blame.
  for (int i = 0; i <= 99; ++i)
    std::filesystem::create_directory(Named(*shell.desktop, Candidate(i)));
  EXPECT_TRUE(CreateOutputFolder(shell, &unmade).empty());
  EXPECT_EQ(unmade, *shell.desktop);

#ifndef _WIN32
  // A desktop that refuses new entries names the first candidate (root may write anyway).
  if (geteuid() != 0) {
    // Reading and searching stay allowed, so names can still be looked up and just the creation
    // fails. That differs from having every name taken, which reports the desktop itself.
    TempFolder locked;
    std::filesystem::permissions(
        locked.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    shell.desktop = locked.Path();
    EXPECT_TRUE(CreateOutputFolder(shell, &unmade).empty());
    EXPECT_EQ(unmade, Named(locked.Path(), "新規フォルダ"));
    // Gives the rights back so that the temporary folder can be changed and removed again.
    std::filesystem::permissions(locked.Path(), std::filesystem::perms::owner_all);
  }
#endif
}

// The path has a space and Japanese characters, which would show up any quoting or conversion on
// the way to the shell.
TEST(OpenFolderInExplorer, PassesThePathAsItIsAndReportsFailure) {
  const std::filesystem::path folder = PathFromUtf8("/home/user/My Desktop/新規フォルダ2");
  {
    FakeShell shell;
    RecordingMessages messages;
    EXPECT_TRUE(OpenFolderInExplorer(shell, messages, folder));
    EXPECT_EQ(shell.opened, std::vector<std::filesystem::path>{folder});
    EXPECT_TRUE(messages.shown.empty());
  }
  {
    FakeShell shell;
    shell.openSucceeds = false;
    RecordingMessages messages;
    EXPECT_FALSE(OpenFolderInExplorer(shell, messages, folder));
    // The message names the system's own file manager.
#ifdef _WIN32
    const std::string notOpened = "エクスプローラの起動に失敗しました\n";
#else
    const std::string notOpened = "ファイルマネージャの起動に失敗しました\n";
#endif
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{notOpened + "/home/user/My Desktop/新規フォルダ2"});
    EXPECT_EQ(messages.shown[0].style, MessageStyle::Error);
  }
}

}  // namespace
}  // namespace rimbalo::test
