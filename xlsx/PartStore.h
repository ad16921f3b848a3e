#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xlsx/ZipReader.h"

// The parts of a package: each either still the template's entry (copied raw on save),
// plain bytes, or a parsed XML document that is serialised again only once it changed.

namespace rimbalo::xlsx {

// How one save departs from the package as it stands: parts left out and parts whose
// content is replaced, by name. The parts themselves stay unchanged.
struct SaveView {
  std::unordered_set<std::string> leftOut;
  std::unordered_map<std::string, std::string> replaced;
};

struct Part {
  std::string name;   // without the leading '/': "xl/worksheets/sheet1.xml"
  int source = -1;    // the template entry whose content this part still has
  std::string bytes;  // the content when it is neither the template's entry nor a document
  std::unique_ptr<pugi::xml_document> doc;
  bool docChanged = false;
  bool removed = false;
  uint64_t version = 0;  // grows with every change of the document
  // The last compressed form, reused while the part does not change.
  uint64_t packedVersion = UINT64_MAX;
  ZipEntryInfo packedInfo;
  std::string packed;
  // Case-folded names of the sheets this part's formulas refer to, once known.
  std::optional<std::vector<std::string>> sheetRefs;
};

class PartStore {
 public:
  // Opens the package `file`; throws Error when it cannot be read as a zip.
  explicit PartStore(const std::filesystem::path& file);

  // The part named `name`, or nullptr.
  Part* Find(const std::string& name);
  // The part named `name`; throws Error naming it when the package lacks it.
  Part& Get(const std::string& name);
  // The part's XML, parsed on first use; throws Error when it is malformed.
  pugi::xml_document& Xml(Part& part);
  // The part's XML for changing it: it will be serialised again on save.
  pugi::xml_document& MutableXml(Part& part);
  // The part's current content.
  std::string Content(Part& part);
  // Adds (or replaces) a part holding `bytes`.
  Part& AddBytes(const std::string& name, std::string bytes);
  // Adds a part `name` with the current content of `from`, sharing its template entry.
  Part& AddCopy(const std::string& name, Part& from);
  // Drops a part from the package.
  void Remove(const std::string& name);
  // Every part still in the package, in package order.
  std::vector<Part*> Parts();

  // Writes the package to `target` through a temporary file linked into place; never
  // replaces an existing file. Leaves the parts as they are. `view`, when given, leaves
  // out or replaces parts in what is written.
  void Save(const std::filesystem::path& target, int level, const SaveView* view = nullptr,
            bool durable = false);

  // The template's file name, for messages.
  const std::filesystem::path& File() const { return file_; }

 private:
  // Serialises and compresses the parts among `parts` that changed since their last save.
  void PackChanged(const std::vector<Part*>& parts, int level);
  // Appends the entry for `part` to `writer`.
  void WritePart(class ZipWriter& writer, Part& part, int level);
  // Parses `content` of part `name` into a document; throws Error when malformed.
  std::unique_ptr<pugi::xml_document> Parse(const std::string& name, const std::string& content);

  std::filesystem::path file_;
  std::unique_ptr<ZipReader> zip_;
  std::vector<std::unique_ptr<Part>> parts_;
  std::unordered_map<std::string, Part*> byName_;
  std::vector<std::string> rawCache_;  // compressed template entries read so far
  std::vector<bool> rawCached_;
  std::vector<std::unique_ptr<std::string>> contentCache_;  // template entries read so far
};

// Serialises `doc` as the package stores it (no indentation, declaration kept); empty
// elements as a start and an end tag when `emptyTagsInFull`.
std::string SerializeXml(const pugi::xml_document& doc, bool emptyTagsInFull = false);

}  // namespace rimbalo::xlsx
