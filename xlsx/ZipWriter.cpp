#include "xlsx/ZipWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, giving the little-endian order zip requires: 0x04034b50 comes out as the bytes
// 50 4B 03 04.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// Whether `name` needs the zip's UTF-8 flag.
bool NonAscii(const std::string& name) {
  for (unsigned char c : name)
    if (c >= 0x80) return true;
  return false;
}

// One deflate stream per thread, reset between parts rather than made anew: its state
// is a quarter of a megabyte, and a workbook of thousands of parts allocating and freeing
// that much per part made the Windows heap search ever longer free lists.
class Deflater {
 public:
  ~Deflater() {
    if (level_ >= 0) deflateEnd(&z_);
  }
  // The stream, ready for a new part at `level`; null when zlib cannot make one.
  z_stream* Ready(int level) {
    if (level_ == level) return deflateReset(&z_) == Z_OK ? &z_ : nullptr;
    if (level_ >= 0) deflateEnd(&z_);
    z_ = z_stream{};
    level_ = -1;
    if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
    level_ = level;
    return &z_;
  }
  // Room for the compressed bytes, kept from part to part for the same reason.
  std::string& Buffer() { return buffer_; }

 private:
  z_stream z_{};
  int level_ = -1;  // of the stream made, -1 while there is none
  std::string buffer_;
};

// The same for inflating: its window is 32 KB.
class Inflater {
 public:
  ~Inflater() {
    if (made_) inflateEnd(&z_);
  }
  z_stream* Ready() {
    if (made_) return inflateReset(&z_) == Z_OK ? &z_ : nullptr;
    z_ = z_stream{};
    made_ = inflateInit2(&z_, -15) == Z_OK;
    return made_ ? &z_ : nullptr;
  }

 private:
  z_stream z_{};
  bool made_ = false;
};

}  // namespace

ZipWriter::ZipWriter(std::FILE* out, std::string target) : out_(out), target_(std::move(target)) {}

void ZipWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
    // Saved at once, since building the message could overwrite errno.
    int err = errno;
    if (err == ENOSPC) throw Error(FormatString(msg::kSaveDiskFull, {target_}));
    throw Error(FormatString(msg::kWriteFailedBecause, {target_, std::strerror(err)}));
  }
  // Advances only after a full write, because header offsets and the directory position are taken
  // from it.
  offset_ += bytes.size();
}

std::string ZipWriter::Compress(const std::string& name, std::string_view data, int level,
                                ZipEntryInfo& info) {
  info = ZipEntryInfo{};
  info.name = name;
  info.size = data.size();
  info.crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  info.dosDate = (1 << 5) | 1;  // fixed date, so that two saves of one state are equal
  if (level <= 0) {
    info.method = 0;
    info.compressedSize = data.size();
    return std::string(data);
  }
  info.method = 8;
  static thread_local Deflater deflater;
  z_stream* z = deflater.Ready(level);
  if (!z) throw Error(FormatString(msg::kPartNotCompressed, {name}));
  std::string& buffer = deflater.Buffer();
  buffer.resize(deflateBound(z, static_cast<uLong>(data.size())));
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z->avail_in = static_cast<uInt>(data.size());
  z->next_out = reinterpret_cast<Bytef*>(buffer.data());
  z->avail_out = static_cast<uInt>(buffer.size());
  const int rc = deflate(z, Z_FINISH);
  if (rc != Z_STREAM_END) throw Error(FormatString(msg::kPartNotCompressed, {name}));
  // Exactly as long as the compressed part: a part kept packed holds no more than that.
  std::string out(buffer.data(), z->total_out);
  info.compressedSize = out.size();
  return out;
}

std::string ZipWriter::Expand(const std::string& name, std::string_view packed,
                              const ZipEntryInfo& info) {
  if (info.method == 0) return std::string(packed);
  std::string out(info.size, '\0');
  static thread_local Inflater inflater;
  z_stream* z = inflater.Ready();
  if (!z) throw Error(FormatString(msg::kPartNotExpanded, {name}));
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z->avail_in = static_cast<uInt>(packed.size());
  z->next_out = reinterpret_cast<Bytef*>(out.data());
  z->avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(z, Z_FINISH);
  const uLong produced = z->total_out;
  if (rc != Z_STREAM_END || produced != info.size)
    throw Error(FormatString(msg::kPartNotExpanded, {name}));
  return out;
}

void ZipWriter::AddRaw(const std::string& name, const ZipEntryInfo& info,
                       std::string_view compressed) {
  ZipEntryInfo copy = info;
  copy.name = name;
  AddEntry(copy, compressed);
}

void ZipWriter::AddEntry(ZipEntryInfo info, std::string_view compressed) {
  // Checked before any byte of the entry is written; the casts to 32-bit header fields below
  // depend on it.
  if (offset_ > 0xFFFFFFF0u || info.size > 0xFFFFFFFFu || compressed.size() > 0xFFFFFFFFu)
    throw Error(FormatString(msg::kWorkbookTooBig, {target_}));
  uint32_t headerOffset = static_cast<uint32_t>(offset_);
  std::string header;
  Put32(header, 0x04034b50);
  Put16(header, 20);
  Put16(header, NonAscii(info.name) ? 0x0800 : 0);
  Put16(header, info.method);
  Put16(header, info.dosTime);
  Put16(header, info.dosDate);
  Put32(header, info.crc);
  Put32(header, static_cast<uint32_t>(compressed.size()));
  Put32(header, static_cast<uint32_t>(info.size));
  Put16(header, static_cast<uint32_t>(info.name.size()));
  Put16(header, 0);
  header += info.name;
  Write(header);
  Write(compressed);
  // The directory must repeat the size in the local header, which came from the actual bytes
  // rather than from the caller's info.
  info.compressedSize = compressed.size();
  central_.emplace_back(std::move(info), headerOffset);
}

void ZipWriter::Finish() {
  // Taken before the directory is written, since Write moves offset_ on.
  uint64_t start = offset_;
  std::string dir;
  for (const auto& [info, headerOffset] : central_) {
    Put32(dir, 0x02014b50);
    Put16(dir, 20);
    Put16(dir, 20);
    Put16(dir, NonAscii(info.name) ? 0x0800 : 0);
    Put16(dir, info.method);
    Put16(dir, info.dosTime);
    Put16(dir, info.dosDate);
    Put32(dir, info.crc);
    Put32(dir, static_cast<uint32_t>(info.compressedSize));
    Put32(dir, static_cast<uint32_t>(info.size));
    Put16(dir, static_cast<uint32_t>(info.name.size()));
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put32(dir, 0);
    Put32(dir, headerOffset);
    dir += info.name;
  }
  Write(dir);
  if (start > 0xFFFFFFFFu) throw Error(FormatString(msg::kWorkbookTooBig, {target_}));
  std::string end;
  // More entries than the classic record counts (a workbook of many thousand sheets): the
  // count goes into a zip64 end record, which the classic one then points to with 0xFFFF.
  const bool many = central_.size() >= 0xFFFF;
  if (many) {
    // The zip64 record directly follows the directory; the locator after it carries this position.
    const uint64_t record = start + dir.size();
    Put32(end, 0x06064b50);
    // Length of the rest of the record, without the signature and this field: 2+2+4+4+4*8 = 44.
    Put64(end, 44);
    Put16(end, 45);
    Put16(end, 45);
    Put32(end, 0);
    Put32(end, 0);
    Put64(end, central_.size());
    Put64(end, central_.size());
    Put64(end, dir.size());
    Put64(end, start);
    Put32(end, 0x07064b50);
    Put32(end, 0);
    Put64(end, record);
    Put32(end, 1);
  }
  // 0xFFFF is itself the marker, so 65534 entries still use the classic count while 65535 already
  // need the zip64 record.
  const uint32_t count = many ? 0xFFFF : static_cast<uint32_t>(central_.size());
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, count);
  Put16(end, count);
  Put32(end, static_cast<uint32_t>(dir.size()));
  Put32(end, static_cast<uint32_t>(start));
  Put16(end, 0);
  Write(end);
}

}  // namespace rimbalo::xlsx
