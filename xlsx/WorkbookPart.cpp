/*
 * Keeps the workbook's sheet list and defined names in step with the XML while sheets are copied
 * and renamed. The constructor reads the sheets first, then the names, filing each name under the
 * folded sheet names it refers to and, when it has a scope, under the key of that sheet. Keys stay
 * fixed while positions shift, so an insertion leaves scopes alone and Flush later turns keys back
 * into positions. A copied sheet has to be inserted before its local names are copied, since they
 * take the key InsertSheet gives it.
 */
#include "xlsx/WorkbookPart.h"

#include <algorithm>
#include <cstring>

#include "res/Ids.h"
#include "res/StringTable.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/Formula.h"
#include "xlsx/Relationships.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

WorkbookPart::WorkbookPart(PartStore& store, Part& part) : store_(store), part_(part) {
  pugi::xml_node root = store_.Xml(part_).document_element();
  std::vector<Relationship> rels = ReadRelationships(store_, part_.name);
  for (pugi::xml_node sheet : root.child("sheets").children("sheet")) {
    SheetEntry entry;
    entry.name = sheet.attribute("name").value();
    entry.node = sheet;
    for (pugi::xml_attribute attr : sheet.attributes()) {
      const char* name = attr.name();
      size_t len = std::strlen(name);
      // The namespace prefix is the file's own choice, so the attribute is recognised by its
      // ending and its full name kept for the sheets InsertSheet adds. For "r:id" the length is 4,
      // and the comparison starts at offset 1, on ":id".
      if (len > 3 && std::strcmp(name + len - 3, ":id") == 0) {
        entry.relId = attr.value();
        relIdAttribute_ = name;
      }
    }
    auto rel = std::find_if(rels.begin(), rels.end(),
                            [&](const Relationship& r) { return r.id == entry.relId; });
    if (rel == rels.end() || rel->external) {
      throw Error(FormatString(msg::kSheetPartMissing, {entry.name, entry.relId}));
    }
    entry.part = ResolveTarget(part_.name, rel->target);
    entry.relType = rel->type;
    entry.relTarget = rel->target;
    maxSheetId_ = std::max(maxSheetId_, sheet.attribute("sheetId").as_uint());
    std::string kind = TypeKind(rel->type);
    if (kind != "worksheet" && kind != "chartsheet") {
      throw Error(FormatString(msg::kSheetKindUnsupported, {entry.name, kind}));
    }
    entry.worksheet = kind == "worksheet";
    store_.Get(entry.part);
    sheets_.push_back(std::move(entry));
  }
  if (sheets_.empty()) throw Error(FormatString(msg::kNoSheets, {part_.name}));
  // Keys start out equal to the tab positions, and the names read next depend on them:
  // localSheetId is a position in this list and is stored as that sheet's key.
  for (SheetEntry& entry : sheets_) entry.key = nextKey_++;
  for (pugi::xml_node node : root.child("definedNames").children("definedName")) {
    auto name = std::make_unique<DefinedName>();
    name->node = node;
    int local = node.attribute("localSheetId") ? node.attribute("localSheetId").as_int(-1) : -1;
    // A scope outside the sheet list is left as written.
    if (local >= 0 && local < static_cast<int>(sheets_.size())) {
      name->scope = sheets_[local].key;
      byScope_.emplace(name->scope, name.get());
    }
    CollectSheetRefs(node.text().get(), name->refs);
    IndexRefs(name.get());
    names_.push_back(std::move(name));
  }
}

// Duplicates go first, so a formula that mentions one sheet twice is filed under it once and
// RenameRefs meets the name once per rename.
void WorkbookPart::IndexRefs(DefinedName* name) {
  std::sort(name->refs.begin(), name->refs.end());
  name->refs.erase(std::unique(name->refs.begin(), name->refs.end()), name->refs.end());
  for (const std::string& ref : name->refs) byRef_.emplace(ref, name);
}

void WorkbookPart::InsertSheet(int index, SheetEntry entry) {
  pugi::xml_node root = store_.MutableXml(part_).document_element();
  pugi::xml_node sheets = root.child("sheets");
  // The new node goes behind the sheet now at index - 1, so index 2 puts it after the second
  // sheet; index 0 has no predecessor and goes to the front.
  pugi::xml_node node = index > 0 ? sheets.insert_child_after("sheet", sheets_[index - 1].node)
                                  : sheets.prepend_child("sheet");
  node.append_attribute("name").set_value(entry.name.c_str());
  node.append_attribute("sheetId").set_value(++maxSheetId_);
  node.append_attribute(relIdAttribute_.c_str()).set_value(entry.relId.c_str());
  entry.node = node;
  entry.key = nextKey_++;
  sheets_.insert(sheets_.begin() + index, std::move(entry));
  // Later sheets have moved, so the localSheetId values in the document are stale until Flush
  // rewrites them.
  namesChanged_ = namesChanged_ || !byScope_.empty();
  // The active and first visible tab stay on the sheets they were on.
  for (pugi::xml_node view : root.child("bookViews").children("workbookView")) {
    for (const char* attr : {"activeTab", "firstSheet"}) {
      pugi::xml_attribute a = view.attribute(attr);
      // With activeTab 2, inserting at 1 makes it 3, while inserting at 3 leaves it at 2.
      if (a && a.as_int() >= index) a.set_value(a.as_int() + 1);
    }
  }
}

// Changes the list entry and its node alone; formulas in defined names follow through RenameRefs.
void WorkbookPart::SetSheetName(int index, const std::string& name) {
  store_.MutableXml(part_);
  sheets_[index].name = name;
  sheets_[index].node.attribute("name").set_value(name.c_str());
}

void WorkbookPart::CopyLocalNames(
    int source, int copy, const std::string& copyName,
    const std::unordered_map<std::string, std::string>& tableRenames) {
  std::string folded = FoldCase(sheets_[source].name);
  auto range = byScope_.equal_range(sheets_[source].key);
  // Collected before any insertion, because adding to byScope_ in the loop below can rehash it and
  // invalidate the iterators of the range.
  std::vector<DefinedName*> scoped;
  for (auto it = range.first; it != range.second; ++it) scoped.push_back(it->second);
  for (DefinedName* original : scoped) {
    store_.MutableXml(part_);
    // The clone still carries the source's localSheetId; its scope key is set below and Flush
    // writes the matching position.
    pugi::xml_node node = original->node.parent().insert_copy_after(original->node, original->node);
    std::string text = node.text().get();
    RenameSheetRefs(text, folded, copyName);
    RenameTableRefs(text, tableRenames);
    node.text().set(text.c_str());
    auto name = std::make_unique<DefinedName>();
    name->node = node;
    name->scope = sheets_[copy].key;
    byScope_.emplace(name->scope, name.get());
    CollectSheetRefs(text, name->refs);
    IndexRefs(name.get());
    names_.push_back(std::move(name));
    namesChanged_ = true;
  }
}

// Expects the old name folded, as the index keys are. The affected names are gathered before their
// entries are erased, since refiling them changes the same map.
void WorkbookPart::RenameRefs(const std::string& oldFolded, const std::string& newName) {
  auto range = byRef_.equal_range(oldFolded);
  std::vector<DefinedName*> hits;
  for (auto it = range.first; it != range.second; ++it) hits.push_back(it->second);
  byRef_.erase(range.first, range.second);
  for (DefinedName* name : hits) {
    store_.MutableXml(part_);
    std::string text = name->node.text().get();
    if (RenameSheetRefs(text, oldFolded, newName)) name->node.text().set(text.c_str());
    // Refiled under all its current names; entries under the others are not duplicated.
    for (const std::string& ref : name->refs) {
      // A name referring to "data" and "sum" when "data" is renamed still has its entry under
      // "sum"; without removing it, IndexRefs would file the name there twice.
      auto others = byRef_.equal_range(ref);
      for (auto it = others.first; it != others.second;) {
        it = it->second == name ? byRef_.erase(it) : std::next(it);
      }
    }
    name->refs.clear();
    CollectSheetRefs(text, name->refs);
    IndexRefs(name);
  }
}

void WorkbookPart::RenameTableColumnRefs(const std::string& tableFolded,
                                         const std::string& oldColumnFolded,
                                         const std::string& newColumn) {
  for (auto& name : names_) {
    std::string text = name->node.text().get();
    // The qualifier reaches the free function, which this member of the same name would otherwise
    // hide. Names are scanned one by one because no index by table exists.
    if (!xlsx::RenameTableColumnRefs(text, tableFolded, oldColumnFolded, newColumn)) continue;
    store_.MutableXml(part_);
    name->node.text().set(text.c_str());
  }
}

void WorkbookPart::SetFullCalcOnLoad() {
  pugi::xml_node root = store_.Xml(part_).document_element();
  pugi::xml_node calcPr = root.child("calcPr");
  if (calcPr && calcPr.attribute("fullCalcOnLoad").as_bool()) return;
  store_.MutableXml(part_);
  if (!calcPr) {
    // calcPr follows the sheets, the function groups, external references and names.
    pugi::xml_node after = root.child("sheets");
    // The tags are in schema order and a later match replaces an earlier one, so calcPr lands
    // behind the last of them that is present.
    for (const char* tag : {"functionGroups", "externalReferences", "definedNames"})
      if (root.child(tag)) after = root.child(tag);
    calcPr = root.insert_child_after("calcPr", after);
  }
  if (!calcPr.attribute("fullCalcOnLoad")) calcPr.append_attribute("fullCalcOnLoad");
  calcPr.attribute("fullCalcOnLoad").set_value("1");
}

std::string WorkbookPart::LocalName(int index, const char* name) const {
  auto range = byScope_.equal_range(sheets_[index].key);
  for (auto it = range.first; it != range.second; ++it)
    if (std::strcmp(it->second->node.attribute("name").value(), name) == 0)
      return it->second->node.text().get();
  return {};
}

// Must run after the last insertion or copy and before the document is written. With keys 0 and 1
// and a copy inserted between them as key 2, the order is 0, 2, 1, and a name scoped to key 1 gets
// localSheetId 2.
void WorkbookPart::Flush() {
  if (!namesChanged_) return;
  store_.MutableXml(part_);
  std::unordered_map<int, int> indexOf;
  for (size_t i = 0; i < sheets_.size(); ++i) indexOf[sheets_[i].key] = static_cast<int>(i);
  for (auto& name : names_) {
    if (name->scope >= 0) name->node.attribute("localSheetId").set_value(indexOf[name->scope]);
  }
  namesChanged_ = false;
}

}  // namespace rimbalo::xlsx
