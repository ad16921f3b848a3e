#pragma once
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

namespace rimbalo::test {

// A fresh folder under `base` (the system's temporary folder by default), removed with
// everything in it when the test ends.
class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "rimbalo-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes `text` to `file`, replacing it.
inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The whole content of `file`, or an empty text.
inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a folder unwritable for the length of a test, also for root (through the
// immutable attribute, where the file system has it). Locked() says whether it worked.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (geteuid() == 0) {
      immutable_ = std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
    } else {
      chmod(folder_.c_str(), 0500);
    }
  }
  ~UnwritableFolder() {
    if (immutable_) std::system(("chattr -i '" + folder_.string() + "'").c_str());
    chmod(folder_.c_str(), 0700);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  bool Locked() const { return access(folder_.c_str(), W_OK) != 0 || immutable_; }

 private:
  std::filesystem::path folder_;
  bool immutable_ = false;
};

// Points the system's temporary folder at a folder of the test's own while it lives, so
// what a run stages there can be seen and checked for leftovers.
class PrivateTmpDir {
 public:
  PrivateTmpDir() {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    old_ = old ? old : "";
    setenv("TMPDIR", folder_.Path().c_str(), 1);
  }
  ~PrivateTmpDir() {
    if (had_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Whether a staging folder was left behind.
  bool StagingLeft() const {
    for (const auto& e : std::filesystem::directory_iterator(folder_.Path()))
      if (e.path().filename().string().rfind("rimbalo-pdf-", 0) == 0) return true;
    return false;
  }

 private:
  TempFolder folder_{std::filesystem::temp_directory_path()};
  std::string old_;
  bool had_ = false;
};

}  // namespace rimbalo::test
