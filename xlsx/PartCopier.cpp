/*
 * Clones a part together with the parts its relationships lead to, walking depth-first. A map from
 * source name to copy name, fresh for each top-level call, gives a part reached twice a single
 * copy and ends cycles. Copies are numbered from a counter kept per prefix and extension, stay in
 * their source's folder, and get their own relationship part, where targets that were copied too
 * are redirected.
 */
#include "xlsx/PartCopier.h"

#include <cstdlib>
#include <vector>

#include "xlsx/Relationships.h"

namespace rimbalo::xlsx {

namespace {

// Splits "xl/charts/chart12.xml" into "xl/charts/chart", 12 and ".xml" (number -1 if none).
void SplitName(const std::string& name, std::string& prefix, long& number, std::string& ext) {
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
  ext = name.substr(dot);
  size_t digits = dot;
  while (digits > 0 && digits > (slash == std::string::npos ? 0 : slash + 1) &&
         name[digits - 1] >= '0' && name[digits - 1] <= '9')
    --digits;
  prefix = name.substr(0, digits);
  // Ten or more digits count as no number, which keeps strtol within a 32-bit long:
  // "a1234567890.xml" gives -1 and the prefix "a1234567890".
  number = digits < dot && dot - digits < 10 ? std::strtol(name.c_str() + digits, nullptr, 10) : -1;
  if (digits < dot && dot - digits >= 10) prefix = name.substr(0, dot);
}

// Relationship kinds whose targets the copy shares with the source.
bool Shared(const std::string& kind) {
  return kind == "image" || kind == "pivotCacheDefinition" || kind == "externalLink" ||
         kind == "hyperlink" || kind == "oleObject" || kind == "package" || kind == "video" ||
         kind == "audio" || kind == "media";
}

}  // namespace

// "../charts/chart1.xml" with "xl/charts/chart7.xml" gives "../charts/chart7.xml". This holds only
// while both parts share a folder, as FreeName ensures.
std::string RetargetTo(const std::string& target, const std::string& part) {
  size_t slash = target.rfind('/');
  std::string file = part.substr(part.rfind('/') + 1);
  return slash == std::string::npos ? file : target.substr(0, slash + 1) + file;
}

PartCopier::PartCopier(PartStore& store, ContentTypes& types) : store_(store), types_(types) {}

std::string PartCopier::FreeName(const std::string& like) {
  std::string prefix, ext;
  long number;
  SplitName(like, prefix, number, ext);
  std::string key = prefix + "|" + ext;
  auto it = next_.find(key);
  if (it == next_.end()) {
    // Starting at 1 gives a lone "xl/styles.xml" the copy "xl/styles2.xml".
    long highest = 1;
    for (Part* part : store_.Parts()) {
      std::string p, e;
      long n;
      SplitName(part->name, p, n, e);
      if (p == prefix && e == ext) highest = std::max(highest, n);
    }
    it = next_.emplace(key, highest + 1).first;
  }
  std::string name;
  do {
    name = prefix + std::to_string(it->second++) + ext;
  } while (store_.Find(name) || store_.Find(RelsPartName(name)));
  return name;
}

std::string PartCopier::Copy(const std::string& part, const OnCopy& onCopy) {
  std::unordered_map<std::string, std::string> done;
  return CopyOne(part, done, onCopy);
}

std::string PartCopier::CopyOne(const std::string& part,
                                std::unordered_map<std::string, std::string>& done,
                                const OnCopy& onCopy) {
  auto seen = done.find(part);
  if (seen != done.end()) return seen->second;
  std::string copyName = FreeName(part);
  // Recorded before the recursion, so a relationship leading back here finds the name instead of
  // copying without end.
  done[part] = copyName;
  Part& copy = store_.AddCopy(copyName, store_.Get(part));
  std::string type = types_.TypeOf(part);
  if (types_.HasOverride(part)) types_.AddOverride(copyName, type);

  std::vector<Relationship> rels = ReadRelationships(store_, part);
  if (!rels.empty()) {
    // Copied whole, so ids stay the same and shared or external relationships need no edit.
    Part& relsCopy = store_.AddCopy(RelsPartName(copyName), store_.Get(RelsPartName(part)));
    std::vector<std::pair<std::string, std::string>> retarget;  // id → new target
    for (const Relationship& rel : rels) {
      if (rel.external || Shared(TypeKind(rel.type))) continue;
      std::string target = ResolveTarget(part, rel.target);
      // Get would throw on a missing target, so its relationship stays as it was.
      if (!store_.Find(target)) continue;
      std::string targetCopy = CopyOne(target, done, onCopy);
      retarget.emplace_back(rel.id, RetargetTo(rel.target, targetCopy));
    }
    if (!retarget.empty()) {
      pugi::xml_node root = store_.MutableXml(relsCopy).document_element();
      for (const auto& [id, target] : retarget) {
        pugi::xml_node node = root.find_child_by_attribute("Relationship", "Id", id.c_str());
        node.attribute("Target").set_value(target.c_str());
      }
    }
  }
  // `copy` is still valid after the recursion because the store holds its parts by pointer.
  onCopy(copy, type);
  return copyName;
}

}  // namespace rimbalo::xlsx
