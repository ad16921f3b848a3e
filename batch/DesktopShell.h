#pragma once
#include "shared/Shell.h"

namespace rimbalo {

// The desktop as a command line sees it: the user's desktop folder from Qt Core, and no
// file manager to open (a batch run never opens its folder).
class DesktopShell : public Shell {
 public:
  std::optional<std::filesystem::path> DesktopPath() override;
  bool OpenFolder(const std::filesystem::path& folder) override;
};

}  // namespace rimbalo
