#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "xlsx/ZipWriter.h"

namespace rimbalo::test {

// A package's parts: name and content, in the order they are written.
using PackageParts = std::vector<std::pair<std::string, std::string>>;

// Writes `parts` as a zip package with the engine's zip writer, replacing `file`; false
// when the file cannot be made.
inline bool WritePackage(const std::filesystem::path& file, const PackageParts& parts) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::FILE* out = std::fopen(file.string().c_str(), "wb");
  if (!out) return false;
  {
    xlsx::ZipWriter writer(out, file.string());
    for (const auto& [name, content] : parts) {
      xlsx::ZipEntryInfo info;
      const std::string packed = xlsx::ZipWriter::Compress(name, content, 6, info);
      writer.AddRaw(name, info, packed);
    }
    writer.Finish();
  }
  return std::fclose(out) == 0;
}

}  // namespace rimbalo::test
