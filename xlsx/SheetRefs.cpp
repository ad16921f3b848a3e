#include "xlsx/SheetRefs.h"

#include <algorithm>
#include <cstring>

#include "base/XmlName.h"
#include "xlsx/Formula.h"

namespace rimbalo::xlsx {

namespace {

// Whether `node`'s text is a formula that may name sheets.
bool IsFormulaElement(pugi::xml_node node) {
  const char* local = LocalName(node.name());
  return std::strcmp(local, "f") == 0 || std::strcmp(local, "formula") == 0 ||
         std::strcmp(local, "formula1") == 0 || std::strcmp(local, "formula2") == 0;
}

// Calls `visit` with every formula text holder: element text or a location attribute.
template <typename Visit>
void ForEachFormula(pugi::xml_node node, Visit& visit) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (IsFormulaElement(child)) {
      pugi::xml_node text = child.first_child();
      if (text && (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata))
        visit(text, pugi::xml_attribute());
      continue;
    }
    if (HasLocalName(child.name(), "hyperlink")) {
      if (pugi::xml_attribute location = child.attribute("location"))
        visit(pugi::xml_node(), location);
    }
    if (child.first_child()) ForEachFormula(child, visit);
  }
}

}  // namespace

std::vector<std::string> FindSheetRefs(const pugi::xml_document& doc) {
  std::vector<std::string> refs;
  auto visit = [&](pugi::xml_node text, pugi::xml_attribute attr) {
    const char* value = text ? text.value() : attr.value();
    if (std::strchr(value, '!')) CollectSheetRefs(value, refs);
  };
  ForEachFormula(doc, visit);
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  return refs;
}

bool RenameSheetRefsIn(pugi::xml_document& doc, const std::string& oldFolded,
                       std::string_view newName, const std::function<void()>& beforeChange) {
  bool changed = false;
  auto visit = [&](pugi::xml_node text, pugi::xml_attribute attr) {
    const char* value = text ? text.value() : attr.value();
    if (!std::strchr(value, '!')) return;
    std::string formula = value;
    if (!RenameSheetRefs(formula, oldFolded, newName)) return;
    if (!changed) beforeChange();
    changed = true;
    if (text) {
      text.set_value(formula.c_str());
    } else {
      attr.set_value(formula.c_str());
    }
  };
  ForEachFormula(doc, visit);
  return changed;
}

}  // namespace rimbalo::xlsx
