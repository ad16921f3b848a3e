#pragma once
#include <filesystem>

#include "shared/RunOptions.h"

namespace rimbalo {

// The options of one run: filled when the run starts, then only read.
struct GenerationSettings : RunOptions {
  int CheckedCount = 0;
  std::filesystem::path TemplatePath;
  std::filesystem::path OutputFolder;
  // Whether the run made OutputFolder itself (a new folder on the desktop, or an --out that
  // did not exist): only then may a stop that made nothing take it away again.
  bool OutputFolderMadeByRun = false;
};

}  // namespace rimbalo
