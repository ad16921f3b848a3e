#include "xlsx/SheetRefs.h"

#include <algorithm>
#include <cstring>

#include "base/XmlName.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/Formula.h"
#include "xlsx/SheetName.h"

namespace rimbalo::xlsx {

namespace {

// What a text holder holds.
enum class Holds {
  Formula,      // a formula or a reference: "Sheet1!$A$1"
  Link,         // an internal link target: "#Sheet1!A1"
  PivotSource,  // a pivot chart's source: "[Book1.xlsx]Sheet1!PivotTable1"
  SheetName,    // a bare sheet name
};

bool Is(const char* local, const char* name) {
  return std::strcmp(local, name) == 0;
}

// Whether an element's text is a formula that may name sheets or tables. "sqref" elements
// of extension markup hold references too ("c15:sqref", "xm:sqref"); legacy drawings keep
// their control links in "x:Fmla..." elements.
bool IsFormulaElement(const char* local) {
  return Is(local, "f") || Is(local, "formula") || Is(local, "formula1") || Is(local, "formula2") ||
         Is(local, "sqref") || Is(local, "calculatedColumnFormula") ||
         Is(local, "totalsRowFormula") || std::strncmp(local, "Fmla", 4) == 0;
}

// Whether an attribute holds a reference: hyperlink locations, a shape's linked text, a
// linked picture's range, form and ActiveX controls' linked cells and lists.
bool IsFormulaAttribute(const char* element, const char* local) {
  if (Is(local, "location")) return Is(element, "hyperlink");
  return Is(local, "textlink") || Is(local, "cellRange") || Is(local, "fmlaLink") ||
         Is(local, "fmlaRange") || Is(local, "fmlaTxbx") || Is(local, "fmlaGroup") ||
         Is(local, "fmlaPict") || Is(local, "linkedCell") || Is(local, "listFillRange");
}

// Calls `visit(text, attribute, holds)` with every holder of a reference under `node`: an
// element's text node or an attribute.
template <typename Visit>
void ForEachHolder(pugi::xml_node node, Visit& visit) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const char* local = LocalName(child.name());
    for (pugi::xml_attribute attr : child.attributes()) {
      const char* name = LocalName(attr.name());
      if (IsFormulaAttribute(local, name)) {
        visit(pugi::xml_node(), attr, Holds::Formula);
      } else if (Is(local, "Relationship") && Is(name, "Target") && attr.value()[0] == '#') {
        visit(pugi::xml_node(), attr, Holds::Link);
      } else if (Is(local, "dataRef") && Is(name, "sheet")) {
        visit(pugi::xml_node(), attr, Holds::SheetName);
      }
    }
    pugi::xml_node text = child.first_child();
    bool hasText = text && (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata);
    if (hasText && IsFormulaElement(local)) {
      visit(text, pugi::xml_attribute(), Holds::Formula);
      continue;
    }
    if (hasText && Is(local, "name") && Is(LocalName(node.name()), "pivotSource")) {
      visit(text, pugi::xml_attribute(), Holds::PivotSource);
      continue;
    }
    if (child.first_child()) ForEachHolder(child, visit);
  }
}

// The part of a holder's value that is a formula: [begin, value's end).
size_t FormulaStart(const char* value, Holds holds) {
  if (holds == Holds::Link) return 1;
  if (holds == Holds::PivotSource && value[0] == '[') {
    const char* close = std::strchr(value, ']');
    return close ? close - value + 1 : 0;
  }
  return 0;
}

// Calls `rewrite` on the formula of every holder of kind Formula or Link (or every kind
// when `all`), storing what it changed; returns whether any changed.
template <typename Rewrite>
bool RewriteHolders(pugi::xml_document& doc, bool all, const std::function<void()>& beforeChange,
                    Rewrite rewrite) {
  bool changed = false;
  auto visit = [&](pugi::xml_node text, pugi::xml_attribute attr, Holds holds) {
    if (!all && holds != Holds::Formula && holds != Holds::Link) return;
    const char* value = text ? text.value() : attr.value();
    size_t start = FormulaStart(value, holds);
    std::string formula = value + start;
    if (!rewrite(formula, holds)) return;
    if (!changed) beforeChange();
    changed = true;
    std::string whole = std::string(value, start) + formula;
    if (text) {
      text.set_value(whole.c_str());
    } else {
      attr.set_value(whole.c_str());
    }
  };
  ForEachHolder(doc, visit);
  return changed;
}

}  // namespace

std::vector<std::string> FindSheetRefs(const pugi::xml_document& doc) {
  std::vector<std::string> refs;
  auto visit = [&](pugi::xml_node text, pugi::xml_attribute attr, Holds holds) {
    const char* value = text ? text.value() : attr.value();
    if (holds == Holds::SheetName) {
      if (*value) refs.push_back(FoldCase(value));
    } else if (std::strchr(value, '!')) {
      CollectSheetRefs(value + FormulaStart(value, holds), refs);
    }
  };
  ForEachHolder(doc, visit);
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  return refs;
}

bool RenameSheetRefsIn(pugi::xml_document& doc, const std::string& oldFolded,
                       std::string_view newName, const std::function<void()>& beforeChange) {
  return RewriteHolders(doc, true, beforeChange, [&](std::string& formula, Holds holds) {
    if (holds == Holds::SheetName) {
      if (FoldCase(formula) != oldFolded) return false;
      formula = std::string(newName);
      return true;
    }
    return formula.find('!') != std::string::npos && RenameSheetRefs(formula, oldFolded, newName);
  });
}

bool RenameTableRefsIn(pugi::xml_document& doc,
                       const std::unordered_map<std::string, std::string>& renames,
                       const std::function<void()>& beforeChange) {
  return RewriteHolders(doc, false, beforeChange, [&](std::string& formula, Holds) {
    return RenameTableRefs(formula, renames);
  });
}

bool RenameTableColumnRefsIn(pugi::xml_document& doc, const std::string& tableFolded,
                             const std::string& oldColumnFolded, std::string_view newColumn,
                             const std::function<void()>& beforeChange) {
  return RewriteHolders(doc, false, beforeChange, [&](std::string& formula, Holds) {
    return RenameTableColumnRefs(formula, tableFolded, oldColumnFolded, newColumn);
  });
}

}  // namespace rimbalo::xlsx
