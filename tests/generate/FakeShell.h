#pragma once
#include <filesystem>
#include <optional>
#include <vector>

#include "generate/Shell.h"

namespace rimbalo::test {

// A desktop at a chosen path; records the folders it was asked to open.
class FakeShell : public Shell {
 public:
  std::optional<std::filesystem::path> desktop;
  bool openSucceeds = true;
  std::vector<std::filesystem::path> opened;

  std::optional<std::filesystem::path> DesktopPath() override { return desktop; }
  bool OpenFolder(const std::filesystem::path& folder) override {
    opened.push_back(folder);
    return openSucceeds;
  }
};

}  // namespace rimbalo::test
