#include "xlsx/WorkbookPart.h"

#include <algorithm>
#include <cstring>

#include "xlsx/Formula.h"
#include "xlsx/Relationships.h"
#include "xlsx/Utf8.h"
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
      if (len > 3 && std::strcmp(name + len - 3, ":id") == 0) {
        entry.relId = attr.value();
        relIdAttribute_ = name;
      }
    }
    auto rel = std::find_if(rels.begin(), rels.end(),
                            [&](const Relationship& r) { return r.id == entry.relId; });
    if (rel == rels.end() || rel->external) {
      throw Error("シート「" + entry.name + "」の部品が見つかりません (関係 " + entry.relId + ")");
    }
    entry.part = ResolveTarget(part_.name, rel->target);
    std::string kind = TypeKind(rel->type);
    if (kind != "worksheet" && kind != "chartsheet") {
      throw Error("シート「" + entry.name + "」は対応していない種類のシートです (" + kind + ")");
    }
    entry.worksheet = kind == "worksheet";
    store_.Get(entry.part);
    sheets_.push_back(std::move(entry));
  }
  if (sheets_.empty()) throw Error("部品「" + part_.name + "」にシートがありません");
  for (pugi::xml_node node : root.child("definedNames").children("definedName")) {
    DefinedName name;
    name.node = node;
    name.local = node.attribute("localSheetId") ? node.attribute("localSheetId").as_int(-1) : -1;
    CollectSheetRefs(node.text().get(), name.refs);
    names_.push_back(std::move(name));
  }
}

void WorkbookPart::InsertSheet(int index, const std::string& name, const std::string& relId,
                               const std::string& part, bool worksheet) {
  pugi::xml_node root = store_.MutableXml(part_).document_element();
  pugi::xml_node sheets = root.child("sheets");
  unsigned highest = 0;
  for (const SheetEntry& entry : sheets_)
    highest = std::max(highest, entry.node.attribute("sheetId").as_uint());
  pugi::xml_node node = index > 0 ? sheets.insert_child_after("sheet", sheets_[index - 1].node)
                                  : sheets.prepend_child("sheet");
  node.append_attribute("name").set_value(name.c_str());
  node.append_attribute("sheetId").set_value(highest + 1);
  node.append_attribute(relIdAttribute_.c_str()).set_value(relId.c_str());
  SheetEntry entry{name, relId, part, worksheet, node};
  sheets_.insert(sheets_.begin() + index, std::move(entry));
  for (DefinedName& defined : names_) {
    if (defined.local >= index) {
      ++defined.local;
      namesChanged_ = true;
    }
  }
  // The active and first visible tab stay on the sheets they were on.
  for (pugi::xml_node view : root.child("bookViews").children("workbookView")) {
    for (const char* attr : {"activeTab", "firstSheet"}) {
      pugi::xml_attribute a = view.attribute(attr);
      if (a && a.as_int() >= index) a.set_value(a.as_int() + 1);
    }
  }
}

void WorkbookPart::SetSheetName(int index, const std::string& name) {
  store_.MutableXml(part_);
  sheets_[index].name = name;
  sheets_[index].node.attribute("name").set_value(name.c_str());
}

void WorkbookPart::CopyLocalNames(int source, int copy, const std::string& sourceName,
                                  const std::string& copyName) {
  std::string folded = FoldCase(sourceName);
  std::vector<DefinedName> added;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].local != source) continue;
    store_.MutableXml(part_);
    pugi::xml_node node = names_[i].node.parent().insert_copy_after(names_[i].node, names_[i].node);
    std::string text = node.text().get();
    RenameSheetRefs(text, folded, copyName);
    node.text().set(text.c_str());
    DefinedName name;
    name.node = node;
    name.local = copy;
    CollectSheetRefs(text, name.refs);
    names_.insert(names_.begin() + static_cast<long>(i) + 1, std::move(name));
    ++i;
    namesChanged_ = true;
  }
}

void WorkbookPart::RenameRefs(const std::string& oldFolded, const std::string& newName) {
  for (DefinedName& name : names_) {
    if (std::find(name.refs.begin(), name.refs.end(), oldFolded) == name.refs.end()) continue;
    store_.MutableXml(part_);
    std::string text = name.node.text().get();
    if (RenameSheetRefs(text, oldFolded, newName)) name.node.text().set(text.c_str());
    name.refs.clear();
    CollectSheetRefs(text, name.refs);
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
    for (const char* tag : {"functionGroups", "externalReferences", "definedNames"})
      if (root.child(tag)) after = root.child(tag);
    calcPr = root.insert_child_after("calcPr", after);
  }
  if (!calcPr.attribute("fullCalcOnLoad")) calcPr.append_attribute("fullCalcOnLoad");
  calcPr.attribute("fullCalcOnLoad").set_value("1");
}

void WorkbookPart::Flush() {
  if (!namesChanged_) return;
  store_.MutableXml(part_);
  for (DefinedName& name : names_) {
    if (name.local >= 0) name.node.attribute("localSheetId").set_value(name.local);
  }
  namesChanged_ = false;
}

}  // namespace rimbalo::xlsx
