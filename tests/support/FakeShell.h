#pragma once
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "shared/Shell.h"

namespace rimbalo::test {

// A desktop at a chosen path (none by default); records the folders it was asked to open.
class FakeShell : public Shell {
 public:
  FakeShell() = default;
  explicit FakeShell(std::filesystem::path desktopFolder) : desktop(std::move(desktopFolder)) {}

  std::optional<std::filesystem::path> desktop;
  bool openSucceeds = true;
  std::vector<std::filesystem::path> opened;

  // The desktop it was given.
  std::optional<std::filesystem::path> DesktopPath() override { return desktop; }
  // Records `folder`; succeeds unless told otherwise.
  bool OpenFolder(const std::filesystem::path& folder) override {
    opened.push_back(folder);
    return openSucceeds;
  }
};

}  // namespace rimbalo::test
