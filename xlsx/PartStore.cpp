#include "xlsx/PartStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>

#include <io.h>
#include <share.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

#include "base/ExitCleanup.h"
#include "base/MoveWithoutReplacing.h"
#include "base/SystemErrorText.h"
#include "base/Utf8Path.h"
#include "base/Utf8Text.h"
#include "res/StringTable.h"
#include "res/Ids.h"
#include "xlsx/SaveGroup.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipWriter.h"

#ifdef _WIN32
// Paths are wide on Windows: removes the temporary file by its own path.
static int unlink(const wchar_t* path) {
  return ::_wunlink(path);
}
#endif

namespace rimbalo::xlsx {

namespace {

// Collects pugixml's output into a string.
struct StringWriter : pugi::xml_writer {
  std::string* out;
  void write(const void* data, size_t size) override {
    out->append(static_cast<const char*>(data), size);
  }
};

#ifdef _WIN32
// Creates a new, empty file beside the target, named after it, by its wide path (mkstemp
// takes only ANSI names); returns its descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::filesystem::path& folder, const std::filesystem::path& name,
                          std::filesystem::path& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder / (L"." + name.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(counter++));
    int fd = -1;
    const errno_t err = _wsopen_s(&fd, temp.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY,
                                  _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (err == 0) return fd;
    if (err != EEXIST) {
      errno = err;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}
#endif

// Replaces U+FFFE and U+FFFF (EF BF BE, EF BF BF) with U+FFFD in UTF-8 `text`.
void ReplaceNonCharacters(std::string& text) {
  for (size_t at = text.find("\xEF\xBF"); at != std::string::npos;
       at = text.find("\xEF\xBF", at + 1)) {
    if (at + 2 < text.size() && (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE) {
      text[at + 2] = '\xBD';
    }
  }
}

bool IsXmlWhitespaceControl(unsigned code) {
  return code == '\t' || code == '\n' || code == '\r';
}

// Drops the control characters XML 1.0 forbids, raw or as the two-digit references the
// serialiser writes for them ("&#01;"), and shortens "&#09;" to "&#9;". TAB, LF and CR stay:
// raw in text, as references in attribute values, where a raw one would read as a space.
void DropForbiddenControls(std::string& text) {
  size_t to = 0;
  for (size_t from = 0; from < text.size();) {
    const auto byte = static_cast<unsigned char>(text[from]);
    if (byte < 0x20 && !IsXmlWhitespaceControl(byte)) {
      ++from;
      continue;
    }
    if (byte == '&' && from + 4 < text.size() && text[from + 1] == '#' &&
        std::isdigit(static_cast<unsigned char>(text[from + 2])) &&
        std::isdigit(static_cast<unsigned char>(text[from + 3])) && text[from + 4] == ';') {
      const unsigned code = (text[from + 2] - '0') * 10u + (text[from + 3] - '0');
      if (code < 0x20) {
        from += 5;
        if (!IsXmlWhitespaceControl(code)) continue;
        for (char c : "&#" + std::to_string(code) + ";") text[to++] = c;
        continue;
      }
    }
    text[to++] = text[from++];
  }
  text.resize(to);
}

// Where `xml` holds a reference to an entity it never declared (an XML reader refuses the
// part; pugixml would keep it as text), or npos. Comments, CDATA and processing
// instructions may hold a bare "&".
size_t UndeclaredReference(std::string_view xml) {
  if (xml.find('&') == std::string_view::npos) return std::string_view::npos;
  static constexpr std::string_view kPredefined[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  for (size_t at = xml.find_first_of("&<"); at != std::string_view::npos;
       at = xml.find_first_of("&<", at + 1)) {
    const std::string_view rest = xml.substr(at + 1);
    if (xml[at] == '<') {
      std::string_view end;
      if (rest.starts_with("!--")) {
        end = "-->";
      } else if (rest.starts_with("![CDATA[")) {
        end = "]]>";
      } else if (rest.starts_with("?")) {
        end = "?>";
      } else {
        continue;
      }
      at = xml.find(end, at + 1);
      if (at == std::string_view::npos) return std::string_view::npos;  // the parser says
      continue;
    }
    bool known = false;
    for (std::string_view name : kPredefined) known = known || rest.starts_with(name);
    if (!known && rest.starts_with("#")) {
      const bool hex = rest.size() > 1 && rest[1] == 'x';
      const size_t digits = hex ? 2 : 1;
      const size_t end =
          rest.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789", digits);
      known = end != std::string_view::npos && end > digits && rest[end] == ';';
    }
    if (!known) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string SerializeXml(const pugi::xml_document& doc, bool emptyTagsInFull) {
  std::string out;
  StringWriter writer;
  writer.out = &out;
  // Whatever text reached a part, no character XML forbids may leave the engine: forbidden
  // control characters are dropped and U+FFFE/U+FFFF replaced, where nothing escaped them.
  unsigned flags = pugi::format_raw | pugi::format_no_declaration;
  if (emptyTagsInFull) flags |= pugi::format_no_empty_element_tags;
  doc.save(writer, "", flags, pugi::encoding_utf8);
  DropForbiddenControls(out);
  ReplaceNonCharacters(out);
  return out;
}

namespace {

// Serialises a changed part. Legacy drawings keep "<div></div>" in full, as their older
// readers expect.
std::string SerializePart(const Part& part) {
  return SerializeXml(*part.doc, part.name.ends_with(".vml"));
}

}  // namespace

PartStore::PartStore(const std::filesystem::path& file)
    : file_(file), zip_(std::make_unique<ZipReader>(file)) {
  const auto& entries = zip_->Entries();
  rawCache_.resize(entries.size());
  rawCached_.assign(entries.size(), false);
  contentCache_.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (byName_.count(entries[i].name)) continue;  // a repeated name: the first one counts
    auto part = std::make_unique<Part>();
    part->name = entries[i].name;
    part->source = static_cast<int>(i);
    byName_[part->name] = part.get();
    parts_.push_back(std::move(part));
  }
}

Part* PartStore::Find(const std::string& name) {
  auto it = byName_.find(name);
  return it == byName_.end() || it->second->removed ? nullptr : it->second;
}

Part& PartStore::Get(const std::string& name) {
  Part* part = Find(name);
  if (!part) throw Error(FormatString(msg::kPartMissing, {PathToUtf8(file_), name}));
  return *part;
}

std::unique_ptr<pugi::xml_document> PartStore::Parse(const std::string& name,
                                                     const std::string& content) {
  auto doc = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result result =
      doc->load_buffer(content.data(), content.size(),
                       pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single,
                       pugi::encoding_auto);
  if (!result || !doc->document_element()) {
    throw Error(FormatString(msg::kPartXmlBroken, {PathToUtf8(file_), name, result.description(),
                                                   std::to_string(result.offset)}));
  }
  if (const size_t at = UndeclaredReference(content); at != std::string::npos) {
    const size_t end = content.find_first_of(";<\"' \t\r\n", at + 1);
    const std::string reference = CutUtf8Bytes(
        content.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at), 32);
    throw Error(FormatString(msg::kPartXmlUndefinedEntity,
                             {PathToUtf8(file_), name, reference, std::to_string(at)}));
  }
  return doc;
}

pugi::xml_document& PartStore::Xml(Part& part) {
  if (!part.doc) {
    part.doc = Parse(part.name, Content(part));
    part.docChanged = false;
  }
  Touch(part);
  return *part.doc;
}

pugi::xml_document& PartStore::MutableXml(Part& part) {
  pugi::xml_document& doc = Xml(part);
  part.docChanged = true;
  ++part.version;
  if (part.spilled) {
    // The document holds the content now; the compressed form is stale.
    part.spilled = false;
    std::string().swap(part.packed);
    part.packedVersion = UINT64_MAX;
  }
  return doc;
}

void PartStore::MarkSpillable(Part& part) {
  part.spillable = true;
  if (part.doc) Touch(part);
}

void PartStore::Touch(Part& part) {
  part.lastUse = ++clock_;
  if (part.spillable && !part.listed) {
    part.listed = true;
    loaded_.push_back(&part);
  }
}

void PartStore::Unload(Part& part, int level) {
  part.listed = false;
  if (!part.doc) return;
  if (part.docChanged) {
    if (part.packedVersion != part.version || part.packedLevel != level) {
      part.packed = ZipWriter::Compress(part.name, SerializePart(part), level, part.packedInfo);
      part.packedVersion = part.version;
      part.packedLevel = level;
    }
    part.packed.shrink_to_fit();
    part.spilled = true;
    part.source = -1;
    part.docChanged = false;
  }
  part.doc.reset();
}

std::vector<Part*> PartStore::Trim(int level) {
  std::vector<Part*> unloaded;
  if (loaded_.size() <= residentLimit_) return unloaded;
  // Keep the most recently used half of the limit, so that trimming happens now and then.
  std::sort(loaded_.begin(), loaded_.end(),
            [](const Part* a, const Part* b) { return a->lastUse > b->lastUse; });
  const size_t keep = residentLimit_ / 2;
  for (size_t i = keep; i < loaded_.size(); ++i) {
    Part* part = loaded_[i];
    const bool had = part->doc != nullptr;
    Unload(*part, level);
    if (had) unloaded.push_back(part);
  }
  loaded_.resize(keep);
  return unloaded;
}

std::string PartStore::Content(Part& part) {
  if (part.doc && part.docChanged) return SerializePart(part);
  if (part.spilled) return ZipWriter::Expand(part.name, part.packed, part.packedInfo);
  if (part.source >= 0) {
    size_t index = static_cast<size_t>(part.source);
    // Copies of a template part read it again and again: keep it once read.
    if (!contentCache_[index])
      contentCache_[index] = std::make_unique<std::string>(zip_->Read(index));
    return *contentCache_[index];
  }
  return part.bytes;
}

Part& PartStore::AddBytes(const std::string& name, std::string bytes) {
  Part* part = Find(name);
  if (!part) {
    auto created = std::make_unique<Part>();
    created->name = name;
    part = created.get();
    byName_[name] = part;
    parts_.push_back(std::move(created));
  }
  part->removed = false;
  part->source = -1;
  part->spilled = false;
  std::string().swap(part->packed);
  part->packedVersion = UINT64_MAX;
  part->doc.reset();
  part->docChanged = false;
  part->bytes = std::move(bytes);
  part->sheetRefs.reset();
  ++part->version;
  return *part;
}

Part& PartStore::AddCopy(const std::string& name, Part& from) {
  if (from.doc && from.docChanged) {
    Part& part = AddBytes(name, {});
    part.doc = std::make_unique<pugi::xml_document>();
    part.doc->reset(*from.doc);
    part.docChanged = true;
    part.sheetRefs = from.sheetRefs;
    return part;
  }
  int source = from.source;
  std::string bytes = from.spilled ? Content(from) : from.bytes;
  auto refs = from.sheetRefs;
  Part& part = AddBytes(name, std::move(bytes));
  part.source = source;
  part.sheetRefs = refs;
  if (from.doc) {
    // Copying the parsed document is cheaper than reading and parsing the content again.
    part.doc = std::make_unique<pugi::xml_document>();
    part.doc->reset(*from.doc);
  }
  return part;
}

void PartStore::Remove(const std::string& name) {
  if (Part* part = Find(name)) part->removed = true;
}

std::vector<Part*> PartStore::Parts() {
  std::vector<Part*> out;
  for (auto& part : parts_)
    if (!part->removed) out.push_back(part.get());
  return out;
}

void PartStore::WritePart(ZipWriter& writer, Part& part, int level) {
  bool fromSource = !(part.doc && part.docChanged) && part.source >= 0;
  if (fromSource && zip_->CanCopyRaw(static_cast<size_t>(part.source))) {
    size_t index = static_cast<size_t>(part.source);
    if (!rawCached_[index]) {
      rawCache_[index] = zip_->ReadRaw(index);
      rawCached_[index] = true;
    }
    writer.AddRaw(part.name, zip_->Entries()[index], rawCache_[index]);
    return;
  }
  if (part.packedVersion != part.version || part.packedLevel != level) {
    part.packed = ZipWriter::Compress(part.name, Content(part), level, part.packedInfo);
    part.packedVersion = part.version;
    part.packedLevel = level;
  }
  writer.AddRaw(part.name, part.packedInfo, part.packed);
}

void PartStore::PackChanged(const std::vector<Part*>& parts, int level) {
  std::vector<Part*> work;
  for (Part* part : parts) {
    bool fromSource = !(part->doc && part->docChanged) && part->source >= 0;
    if (!fromSource && (part->packedVersion != part->version || part->packedLevel != level))
      work.push_back(part);
  }
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto worker = [&] {
    for (size_t i = next++; i < work.size(); i = next++) {
      Part& part = *work[i];
      try {
        std::string content = part.doc && part.docChanged ? SerializePart(part)
                              : part.spilled
                                  ? ZipWriter::Expand(part.name, part.packed, part.packedInfo)
                                  : part.bytes;
        part.packed = ZipWriter::Compress(part.name, content, level, part.packedInfo);
        part.packedVersion = part.version;
        part.packedLevel = level;
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // Parts are independent documents: two workers serialise and compress them side by side.
  size_t threads =
      work.size() > 8 ? std::min(2u, std::max(1u, std::thread::hardware_concurrency())) : 1;
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

void PartStore::Save(const std::filesystem::path& target, int level, const SaveView* view,
                     bool durable) {
#ifdef _WIN32
  SaveGroup* group = nullptr;  // every durable save commits its own file
#else
  SaveGroup* group = durable ? SaveGroup::Current() : nullptr;
#endif
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)) ||
      (group && group->Holds(target)))
    throw Error(FormatString(msg::kSaveTargetExists, {PathToUtf8(target)}));
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Removed too if a signal ends the program half-way through the save.
  struct Tracked {
    int ticket = -1;
    ~Tracked() { ForgetPath(ticket); }
  } tracked;
#ifdef _WIN32
  std::filesystem::path temp;
  int fd = CreateTemporaryBeside(folder, target.filename(), temp);
  int err = errno;
#else
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = -1;
  int err = 0;
  {
    EndingSignalsHeld held;
    fd = ::mkstemp(pattern.data());
    err = errno;
    if (fd >= 0) tracked.ticket = TrackPath(pattern);
  }
#endif
  if (fd < 0) {
    if (err == ENOSPC) throw Error(FormatString(msg::kSaveDiskFull, {PathToUtf8(target)}));
    throw Error(FormatString(msg::kSaveFolderNotWritable,
                             {PathToUtf8(folder), PathToUtf8(target), std::strerror(err)}));
  }
#ifdef _WIN32
  tracked.ticket = TrackPath(temp);
#else
  std::filesystem::path temp = pattern;
#endif
  // mkstemp makes the file private; a saved workbook gets the usual permissions.
#ifndef _WIN32
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
#endif
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw Error(FormatString(msg::kSaveFailed, {PathToUtf8(target)}));
  }
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  try {
    ZipWriter writer(out, target.string());
    std::vector<Part*> parts;
    for (Part* part : Parts())
      if (!view || !view->leftOut.count(part->name)) parts.push_back(part);
    PackChanged(parts, level);
    auto write = [&](Part& part) {
      auto replaced = view ? view->replaced.find(part.name) : decltype(view->replaced.end()){};
      if (!view || replaced == view->replaced.end()) {
        WritePart(writer, part, level);
        return;
      }
      ZipEntryInfo info;
      std::string packed = ZipWriter::Compress(part.name, replaced->second, level, info);
      writer.AddRaw(part.name, info, packed);
    };
    for (Part* part : parts)
      if (part->name == "[Content_Types].xml") write(*part);
    for (Part* part : parts)
      if (part->name != "[Content_Types].xml") write(*part);
    writer.Finish();
    // The data reaches the disk before the final name exists, so a power loss can leave
    // the temporary file or nothing, never an empty or partial file under the final name.
    // In a group the sync comes later, once for many files, still before any name.
    if (std::fflush(out) != 0 || (durable && !group && SyncData(::fileno(out)) != 0)) {
      int err = errno;
      if (err == ENOSPC) throw Error(FormatString(msg::kSaveDiskFull, {PathToUtf8(target)}));
      throw Error(FormatString(msg::kWriteFailedBecause, {PathToUtf8(target), std::strerror(err)}));
    }
  } catch (...) {
    std::fclose(out);
    ::unlink(temp.c_str());
    throw;
  }
  if (std::fclose(out) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw Error(FormatString(msg::kWriteFailedBecause, {PathToUtf8(target), std::strerror(err)}));
  }
  if (group) {
    group->Add(temp, target, tracked.ticket);
    tracked.ticket = -1;  // the group removes it if it cannot be placed
    return;
  }
  const std::error_code moved = MoveWithoutReplacing(temp, target);
  if (moved) {
    ::unlink(temp.c_str());
    if (moved == std::errc::file_exists)
      throw Error(FormatString(msg::kSaveTargetExists, {PathToUtf8(target)}));
    throw Error(FormatString(msg::kSaveFailedBecause, {PathToUtf8(target), ErrorText(moved)}));
  }
}

}  // namespace rimbalo::xlsx
