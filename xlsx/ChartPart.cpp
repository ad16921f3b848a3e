/*
 * Finds chart references whose formula names a written sheet and removes the cached values beside
 * that formula. The work runs in two passes: a recursive search that only collects nodes, then the
 * removal, so the tree never changes while it is being walked.
 */
#include "xlsx/ChartPart.h"

#include <cstring>
#include <vector>

#include "base/XmlName.h"
#include "xlsx/Formula.h"

namespace rimbalo::xlsx {

namespace {

// Collects the caches under `node` whose reference names a written sheet.
void FindStaleCaches(pugi::xml_node node, const std::unordered_set<std::string>& written,
                     std::vector<pugi::xml_node>& stale) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const char* local = LocalName(child.name());
    if (std::strcmp(local, "numRef") == 0 || std::strcmp(local, "strRef") == 0 ||
        std::strcmp(local, "multiLvlStrRef") == 0) {
      pugi::xml_node f;
      for (pugi::xml_node c : child.children())
        if (HasLocalName(c.name(), "f")) f = c;
      std::vector<std::string> refs;
      CollectSheetRefs(f.text().get(), refs);
      bool hit = false;
      // One written sheet among several in the formula is enough to make the cache stale.
      for (const std::string& ref : refs) hit = hit || written.count(ref);
      if (!hit) continue;
      for (pugi::xml_node c : child.children()) {
        const char* cl = LocalName(c.name());
        if (std::strcmp(cl, "numCache") == 0 || std::strcmp(cl, "strCache") == 0 ||
            std::strcmp(cl, "multiLvlStrCache") == 0)
          stale.push_back(c);
      }
      // The caches are direct children of the reference, so the search does not descend into it.
      continue;
    }
    FindStaleCaches(child, written, stale);
  }
}

}  // namespace

void DropChartCaches(PartStore& store, Part& part, const std::unordered_set<std::string>& written) {
  std::vector<pugi::xml_node> stale;
  FindStaleCaches(store.Xml(part), written, stale);
  if (stale.empty()) return;
  // Requested only when something will be removed. The nodes collected through Xml are used after
  // it, so both calls must refer to the same tree.
  store.MutableXml(part);
  for (pugi::xml_node cache : stale) cache.parent().remove_child(cache);
}

}  // namespace rimbalo::xlsx
