#pragma once
#include <filesystem>
#include <optional>

namespace rimbalo {

// What a run needs of the desktop: where the desktop folder is, and opening a folder in
// the desktop's file manager. Implemented with Qt in app/ and by fakes in tests.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual std::optional<std::filesystem::path> DesktopPath() = 0;
  // Opens `folder` in the file manager, the path passed as one argument; false when the
  // file manager could not be started.
  virtual bool OpenFolder(const std::filesystem::path& folder) = 0;
};

}  // namespace rimbalo
