#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/ZipReader.h"

// Writes a zip package entry by entry: new content deflated, unchanged entries copied raw.

namespace rimbalo::xlsx {

class ZipWriter {
 public:
  // Writes to `out` (kept open by the caller); `target` names the file in error messages.
  ZipWriter(std::FILE* out, std::string target);

  // Compresses `data` for an entry `name` at `level` (0 stores it), filling `info`.
  static std::string Compress(const std::string& name, std::string_view data, int level,
                              ZipEntryInfo& info);
  // The data that Compress turned into `packed`; throws Error when it does not inflate.
  static std::string Expand(const std::string& name, std::string_view packed,
                            const ZipEntryInfo& info);
  // Adds an entry whose compressed bytes and header fields come from another package.
  void AddRaw(const std::string& name, const ZipEntryInfo& info, std::string_view compressed);
  // Writes the central directory; the package is complete once the caller flushes `out`.
  void Finish();

 private:
  // Writes the local header and the data of one entry.
  void AddEntry(ZipEntryInfo info, std::string_view compressed);
  // Writes `bytes` to the output, throwing Error on failure.
  void Write(std::string_view bytes);

  std::FILE* out_;
  std::string target_;
  uint64_t offset_ = 0;
  std::vector<std::pair<ZipEntryInfo, uint32_t>> central_;  // entry and its header offset
};

}  // namespace rimbalo::xlsx
