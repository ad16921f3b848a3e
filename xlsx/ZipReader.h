#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct zip;

// Reads the entries of a zip package, decompressed or as their raw compressed bytes.

namespace rimbalo::xlsx {

// What the central directory says about one entry.
struct ZipEntryInfo {
  std::string name;
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  uint32_t crc = 0;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
};

class ZipReader {
 public:
  // Opens `file`; throws Error when it is missing, unreadable or not a zip.
  explicit ZipReader(const std::filesystem::path& file);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // The file entries (folders left out), in the archive's order.
  const std::vector<ZipEntryInfo>& Entries() const { return entries_; }
  // The uncompressed content of entry `index`, checked against its CRC.
  std::string Read(size_t index) const;
  // The compressed bytes of entry `index`, for copying it unchanged.
  std::string ReadRaw(size_t index) const;
  // Whether entry `index` can be copied raw (stored or deflated).
  bool CanCopyRaw(size_t index) const;

 private:
  // Reads entry `index` with libzip `flags`, expecting `expected` bytes.
  std::string ReadWith(size_t index, int flags, uint64_t expected) const;

  std::filesystem::path file_;
  zip* archive_ = nullptr;
  std::vector<ZipEntryInfo> entries_;
  std::vector<uint64_t> zipIndex_;
};

}  // namespace rimbalo::xlsx
