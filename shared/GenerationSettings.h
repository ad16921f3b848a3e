#pragma once
#include <filesystem>

#include "shared/RunOptions.h"

namespace rimbalo {

// The options of one run: filled when the run starts, then only read.
struct GenerationSettings : RunOptions {
  int CheckedCount = 0;
  std::filesystem::path TemplatePath;
  std::filesystem::path OutputFolder;
};

}  // namespace rimbalo
