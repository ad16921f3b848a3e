/*
 * Reads and edits the relationship parts that tie a package's parts together. Each function takes
 * the name of the source part and derives from it where its relationships are stored. Targets are
 * handed out as written in the XML, so a caller passes them through ResolveTarget, with the same
 * source, before looking them up in the store.
 */
#include "xlsx/Relationships.h"

#include <cstdlib>

namespace rimbalo::xlsx {

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty name gives "_rels/.rels", the
// package's own relationships.
std::string RelsPartName(const std::string& part) {
  size_t slash = part.rfind('/');
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// From "xl/worksheets/sheet1.xml", "../drawings/drawing1.xml" becomes "xl/drawings/drawing1.xml".
// A leading '/' starts at the package root instead, and is dropped because part names have none.
std::string ResolveTarget(const std::string& source, const std::string& target) {
  std::string path;
  if (!target.empty() && target[0] == '/') {
    path = target.substr(1);
  } else {
    size_t slash = source.rfind('/');
    path = (slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + target;
  }
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      // A ".." above the root is ignored.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& segment : segments) out += (out.empty() ? "" : "/") + segment;
  return out;
}

std::string TypeKind(const std::string& type) {
  size_t slash = type.rfind('/');
  return slash == std::string::npos ? type : type.substr(slash + 1);
}

std::vector<Relationship> ReadRelationships(PartStore& store, const std::string& source) {
  std::vector<Relationship> out;
  Part* part = store.Find(RelsPartName(source));
  if (!part) return out;
  // Xml rather than MutableXml, so that reading does not mark the part as changed. Absent
  // attributes come out as empty strings.
  for (pugi::xml_node node : store.Xml(*part).document_element().children("Relationship")) {
    Relationship rel;
    rel.id = node.attribute("Id").value();
    rel.type = node.attribute("Type").value();
    rel.target = node.attribute("Target").value();
    rel.external = std::string(node.attribute("TargetMode").value()) == "External";
    out.push_back(std::move(rel));
  }
  return out;
}

std::string AddRelationship(PartStore& store, const std::string& source, const std::string& type,
                            const std::string& target, long* nextId) {
  std::string name = RelsPartName(source);
  Part* part = store.Find(name);
  if (!part) {
    part = &store.AddBytes(name,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                           "2006/relationships\"></Relationships>");
  }
  pugi::xml_node root = store.MutableXml(*part).document_element();
  long next = nextId ? *nextId : 0;
  // A positive `*nextId` skips the scan, so the caller must make sure that number is unused.
  // Otherwise "rId1" and "rId7" lead to "rId8", and ids of another form are ignored.
  if (next <= 0) {
    long highest = 0;
    for (pugi::xml_node node : root.children("Relationship")) {
      std::string id = node.attribute("Id").value();
      if (id.rfind("rId", 0) == 0)
        highest = std::max(highest, std::strtol(id.c_str() + 3, nullptr, 10));
    }
    next = highest + 1;
  }
  std::string id = "rId" + std::to_string(next);
  if (nextId) *nextId = next + 1;
  pugi::xml_node node = root.append_child("Relationship");
  node.append_attribute("Id").set_value(id.c_str());
  node.append_attribute("Type").set_value(type.c_str());
  node.append_attribute("Target").set_value(target.c_str());
  return id;
}

void RemoveRelationship(PartStore& store, const std::string& source, const std::string& id) {
  Part* part = store.Find(RelsPartName(source));
  if (!part) return;
  pugi::xml_node root = store.Xml(*part).document_element();
  pugi::xml_node node = root.find_child_by_attribute("Relationship", "Id", id.c_str());
  if (!node) return;
  // Called only once the node is found, so a failed lookup leaves the part unchanged. It returns
  // the document already loaded, so `root` and `node` stay valid.
  store.MutableXml(*part);
  root.remove_child(node);
}

}  // namespace rimbalo::xlsx
