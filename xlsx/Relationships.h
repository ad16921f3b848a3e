#pragma once
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "xlsx/PartStore.h"

// The relationships of a part (its "_rels/NAME.rels" part): what hangs off it.

namespace rimbalo::xlsx {

struct Relationship {
  std::string id;
  std::string type;    // the full type URI
  std::string target;  // as written
  bool external = false;
};

// The name of the relationships part of `part`: "xl/worksheets/_rels/sheet1.xml.rels".
std::string RelsPartName(const std::string& part);
// The part that `target`, written in a relationship of `source`, points at.
std::string ResolveTarget(const std::string& source, const std::string& target);
// The last segment of a relationship type: "worksheet", "chart", "image", ...
std::string TypeKind(const std::string& type);
// The relationships of `source`; empty when it has none.
std::vector<Relationship> ReadRelationships(PartStore& store, const std::string& source);
// Adds a relationship of `type` to `target` and returns its new id. `nextId`, when given,
// carries the next free number from one call to the next (0: look it up).
std::string AddRelationship(PartStore& store, const std::string& source, const std::string& type,
                            const std::string& target, long* nextId = nullptr);
// Removes the relationship `id` of `source`.
void RemoveRelationship(PartStore& store, const std::string& source, const std::string& id);

}  // namespace rimbalo::xlsx
