/*
 * Opens a zip package through libzip and hands out its entries by position, either decompressed or
 * as stored bytes. The constructor does all the listing: it turns each kind of open failure into
 * its own message, then walks the central directory and fills two parallel vectors, one describing
 * the entries and one holding their libzip positions. Reads come later and go through one shared
 * routine, which looks up both vectors with the same index and accepts data only at exactly the
 * listed length.
 */
#include "xlsx/ZipReader.h"

#include <zip.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string_view>

#include "base/Utf8Path.h"
#include "res/StringTable.h"
#include "res/Ids.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

// Parts bigger than this are refused rather than decompressed (a zip bomb).
constexpr uint64_t kMaxPartSize = 512ull << 20;

// Why a file that is not a zip cannot be opened. Password-protected workbooks are stored
// as a compound file holding an "EncryptedPackage" stream; other compound files are
// workbooks of the old binary format.
std::string NotZipReason(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  if (in.gcount() != 8 || head != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
    return FormatString(msg::kZipNotWorkbook, {PathToUtf8(file)});
  // The stream's name in the directory, as UTF-16; a template is small enough to scan.
  static const std::string kEncrypted = [] {
    std::string name;
    // Each letter is followed by a zero byte, giving UTF-16 little-endian: "En" becomes 45 00 6E
    // 00.
    for (char c : std::string_view("EncryptedPackage")) name += {c, '\0'};
    return name;
  }();
  std::string content(std::istreambuf_iterator<char>(in), {});
  if (content.size() > (64u << 20)) content.resize(64u << 20);
  if (content.find(kEncrypted) != std::string::npos)
    return FormatString(msg::kZipPasswordProtected, {PathToUtf8(file)});
  return FormatString(msg::kZipOldFormat, {PathToUtf8(file)});
}

// Local time of `t` in the zip's date and time fields.
void ToDos(time_t t, uint16_t& dosTime, uint16_t& dosDate) {
  std::tm tm{};
#ifdef _WIN32
  const bool converted = localtime_s(&tm, &t) == 0;
#else
  const bool converted = localtime_r(&t, &tm) != nullptr;
#endif
  // The zip date counts years from 1980, so an earlier, zero or unconvertible time falls back to
  // the first day it can express.
  if (t <= 0 || !converted || tm.tm_year < 80) {
    dosTime = 0;
    dosDate = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  // Seconds are kept in steps of two: 13:45:30 gives 13<<11 | 45<<5 | 15 = 28079.
  dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

ZipReader::ZipReader(const std::filesystem::path& file) : file_(file) {
  std::error_code ec;
  // With `ec` these queries do not throw; a path that cannot be examined counts as not found.
  if (!std::filesystem::exists(file, ec))
    throw Error(FormatString(msg::kFileNotFound, {PathToUtf8(file)}));
  if (std::filesystem::is_directory(file, ec))
    throw Error(FormatString(msg::kFileIsFolder, {PathToUtf8(file)}));
  int code = 0;
#ifdef _WIN32
  // libzip takes UTF-8 names on Windows.
  archive_ = zip_open(PathToUtf8(file).c_str(), ZIP_RDONLY, &code);
#else
  archive_ = zip_open(file.c_str(), ZIP_RDONLY, &code);
#endif
  if (!archive_) {
    if (code == ZIP_ER_NOZIP) throw Error(NotZipReason(file));
    if (code == ZIP_ER_INCONS || code == ZIP_ER_READ || code == ZIP_ER_SEEK)
      throw Error(FormatString(msg::kFileBroken, {PathToUtf8(file)}));
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string before zip_error_fini releases the text.
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw Error(FormatString(msg::kFileNotOpenedBecause, {PathToUtf8(file), why}));
  }
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      // The destructor does not run when a constructor throws, so the archive is released here
      // first.
      zip_discard(archive_);
      throw Error(FormatString(msg::kFileBroken, {PathToUtf8(file)}));
    }
    std::string name = st.name;
    if (name.empty() || name.back() == '/') continue;
    // One encrypted entry refuses the whole package at opening, before any part is read.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      zip_discard(archive_);
      throw Error(FormatString(msg::kFileEncrypted, {PathToUtf8(file)}));
    }
    ZipEntryInfo info;
    info.name = name;
    info.size = st.size;
    info.compressedSize = st.comp_size;
    info.crc = st.crc;
    info.method = static_cast<uint16_t>(st.comp_method);
    ToDos(st.mtime, info.dosTime, info.dosDate);
    entries_.push_back(std::move(info));
    // Skipped folders make the positions differ: for "a/", "a/x.xml", "b.xml" this holds 1 and 2,
    // at indexes 0 and 1. Both vectors must grow together.
    zipIndex_.push_back(static_cast<uint64_t>(i));
  }
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

// The size limits match the 32-bit size fields that ZipWriter puts in its headers.
bool ZipReader::CanCopyRaw(size_t index) const {
  const ZipEntryInfo& info = entries_.at(index);
  return (info.method == ZIP_CM_STORE || info.method == ZIP_CM_DEFLATE) &&
         info.compressedSize <= 0xFFFFFFFFu && info.size <= 0xFFFFFFFFu;
}

std::string ZipReader::Read(size_t index) const {
  return ReadWith(index, 0, entries_.at(index).size);
}

std::string ZipReader::ReadRaw(size_t index) const {
  return ReadWith(index, ZIP_FL_COMPRESSED, entries_.at(index).compressedSize);
}

std::string ZipReader::ReadWith(size_t index, int flags, uint64_t expected) const {
  const std::string& name = entries_.at(index).name;
  auto broken = [&] { return Error(FormatString(msg::kPartBroken, {PathToUtf8(file_), name})); };
  // Checked before the buffer is allocated, since the size is only what the directory claims. Raw
  // reads obey the same limit.
  if (expected > kMaxPartSize)
    throw Error(FormatString(msg::kPartTooBig, {PathToUtf8(file_), name}));
  zip_file_t* entry = zip_fopen_index(archive_, zipIndex_[index], static_cast<zip_flags_t>(flags));
  if (!entry) throw broken();
  std::string data(static_cast<size_t>(expected), '\0');
  uint64_t done = 0;
  // zip_fread may deliver less than asked. An early end or an error leaves `done` short, which is
  // reported after the entry is closed.
  while (done < expected) {
    zip_int64_t n = zip_fread(entry, data.data() + done, expected - done);
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  char extra;
  // Reading past the end makes libzip check the CRC of what it decompressed.
  zip_int64_t tail = done == expected ? zip_fread(entry, &extra, 1) : -1;
  zip_fclose(entry);
  // A tail of 0 means the entry ended exactly where expected. If 10 bytes are listed but 12 come,
  // the extra read returns 1 and the part is refused.
  if (done != expected || tail != 0) throw broken();
  return data;
}

}  // namespace rimbalo::xlsx
