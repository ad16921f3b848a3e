#pragma once
#include "shared/Shell.h"

namespace rimbalo {

// The desktop through Qt: the user's desktop folder and the file manager.
class QtShell : public Shell {
 public:
  std::optional<std::filesystem::path> DesktopPath() override;
  bool OpenFolder(const std::filesystem::path& folder) override;
};

}  // namespace rimbalo
