#include "xlsx/SheetRangeView.h"

#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>

#include "base/XmlName.h"
#include "xlsx/Formula.h"
#include "xlsx/Relationships.h"
#include "xlsx/Utf8.h"
#include "xlsx/Workbook.h"

namespace rimbalo::xlsx {

namespace {

const char* const kContentTypes = "[Content_Types].xml";

// The child of `node` with local name `local`, whatever its prefix.
pugi::xml_node Child(pugi::xml_node node, const char* local) {
  for (pugi::xml_node child : node.children()) {
    if (HasLocalName(child.name(), local)) return child;
  }
  return {};
}

// The relationships of `source`, read once per unchanged package.
const std::vector<Relationship>& RelationshipsOf(PartStore& store, RelationshipMemo& memo,
                                                 const std::string& source) {
  auto known = memo.find(source);
  if (known == memo.end()) known = memo.emplace(source, ReadRelationships(store, source)).first;
  return known->second;
}

// The parts reachable through relationships from `starts`, never entering `barred`.
std::unordered_set<std::string> Reachable(PartStore& store, RelationshipMemo& memo,
                                          const std::vector<std::string>& starts,
                                          const std::unordered_set<std::string>& barred,
                                          const std::unordered_set<std::string>& skipRelIds,
                                          const std::string& skipFrom) {
  std::unordered_set<std::string> seen;
  std::deque<std::string> queue;
  for (const std::string& start : starts)
    if (!barred.count(start) && seen.insert(start).second) queue.push_back(start);
  while (!queue.empty()) {
    std::string part = std::move(queue.front());
    queue.pop_front();
    for (const Relationship& rel : RelationshipsOf(store, memo, part)) {
      if (rel.external || (part == skipFrom && skipRelIds.count(rel.id))) continue;
      std::string target = ResolveTarget(part, rel.target);
      if (barred.count(target) || !store.Find(target)) continue;
      if (seen.insert(target).second) queue.push_back(std::move(target));
    }
  }
  return seen;
}

// A copy of `doc`, for changing what one save writes without touching the part.
std::unique_ptr<pugi::xml_document> CopyOf(const pugi::xml_document& doc) {
  auto copy = std::make_unique<pugi::xml_document>();
  copy->reset(doc);
  return copy;
}

// Whether a sheet's root element has a view marked as the selected tab.
bool HasTabSelected(pugi::xml_node root) {
  for (pugi::xml_node view : root.child("sheetViews").children("sheetView"))
    if (view.attribute("tabSelected").as_bool()) return true;
  return false;
}

// Marks the sheet under `root` as the selected tab, or clears the mark.
void SetTabSelected(pugi::xml_node root, bool selected) {
  pugi::xml_node views = root.child("sheetViews");
  if (!selected) {
    for (pugi::xml_node view : views.children("sheetView")) view.remove_attribute("tabSelected");
    return;
  }
  if (!views) {
    // sheetViews follows sheetPr and dimension in both worksheets and chart sheets.
    pugi::xml_node before =
        root.child("dimension") ? root.child("dimension") : root.child("sheetPr");
    views =
        before ? root.insert_child_after("sheetViews", before) : root.prepend_child("sheetViews");
  }
  pugi::xml_node view = views.child("sheetView");
  if (!view) {
    view = views.append_child("sheetView");
    view.append_attribute("workbookViewId").set_value(0);
  }
  pugi::xml_attribute attr = view.attribute("tabSelected");
  if (!attr) attr = view.prepend_attribute("tabSelected");
  attr.set_value(1);
}

}  // namespace

SaveView SheetRangeView(PartStore& store, WorkbookPart& workbook, const std::string& workbookName,
                        int first, int count, RelationshipMemo& memo) {
  std::vector<SheetEntry>& sheets = workbook.Sheets();
  const int total = static_cast<int>(sheets.size());
  if (first < 0 || count < 1 || first > total - count) {
    throw Error("シート " + std::to_string(first + 1) + " から " + std::to_string(count) +
                " 枚はブックのシートの範囲外です (シート数 " + std::to_string(total) + ")");
  }
  const int last = first + count;
  auto kept = [&](int i) { return i >= first && i < last; };

  SaveView view;
  std::unordered_set<std::string> removedRelIds, removedFolded, removedParts;
  std::vector<std::string> removedStarts;
  for (int i = 0; i < total; ++i) {
    if (kept(i)) continue;
    removedRelIds.insert(sheets[i].relId);
    removedFolded.insert(FoldCase(sheets[i].name));
    removedStarts.push_back(sheets[i].part);
  }
  // A calculation chain lists cells by sheet index: it would point at the wrong sheets.
  for (const Relationship& rel : RelationshipsOf(store, memo, workbookName)) {
    if (TypeKind(rel.type) != "calcChain") continue;
    removedRelIds.insert(rel.id);
    removedStarts.push_back(ResolveTarget(workbookName, rel.target));
  }

  // Parts of removed sheets are left out unless something kept still reaches them; parts
  // nothing reaches at all are none of this save's business and stay.
  std::vector<std::string> roots;
  for (const Relationship& rel : RelationshipsOf(store, memo, ""))
    if (!rel.external) roots.push_back(ResolveTarget("", rel.target));
  std::unordered_set<std::string> keep =
      Reachable(store, memo, roots, {}, removedRelIds, workbookName);
  for (const std::string& part : Reachable(store, memo, removedStarts, keep, {}, {})) {
    view.leftOut.insert(part);
    view.leftOut.insert(RelsPartName(part));
  }

  // The workbook: the kept sheets, their names renumbered, the first tab active.
  Part& bookPart = store.Get(workbookName);
  auto book = CopyOf(store.Xml(bookPart));
  pugi::xml_node root = book->document_element();
  {
    int index = 0;
    std::vector<pugi::xml_node> drop;
    for (pugi::xml_node sheet : root.child("sheets").children("sheet"))
      if (!kept(index++)) drop.push_back(sheet);
    for (pugi::xml_node sheet : drop) root.child("sheets").remove_child(sheet);
  }
  if (pugi::xml_node names = root.child("definedNames")) {
    std::vector<pugi::xml_node> drop;
    for (pugi::xml_node name : names.children("definedName")) {
      pugi::xml_attribute local = name.attribute("localSheetId");
      if (local) {
        int scope = local.as_int(-1);
        if (scope >= 0 && scope < total && !kept(scope)) {
          drop.push_back(name);
          continue;
        }
        if (kept(scope)) local.set_value(scope - first);
      }
      std::vector<std::string> refs;
      CollectSheetRefs(name.text().get(), refs);
      for (const std::string& ref : refs) {
        if (removedFolded.count(ref)) {
          drop.push_back(name);
          break;
        }
      }
    }
    for (pugi::xml_node name : drop) names.remove_child(name);
    if (!names.first_child()) root.remove_child(names);
  }
  for (pugi::xml_node bookView : root.child("bookViews").children("workbookView")) {
    bookView.remove_attribute("activeTab");
    bookView.remove_attribute("firstSheet");
  }
  view.replaced[workbookName] = SerializeXml(*book);

  // The workbook's relationships, without the removed sheets.
  const std::string bookRels = RelsPartName(workbookName);
  auto rels = CopyOf(store.Xml(store.Get(bookRels)));
  {
    pugi::xml_node relsRoot = rels->document_element();
    std::vector<pugi::xml_node> drop;
    for (pugi::xml_node rel : relsRoot.children("Relationship"))
      if (removedRelIds.count(rel.attribute("Id").value())) drop.push_back(rel);
    for (pugi::xml_node rel : drop) relsRoot.remove_child(rel);
  }
  view.replaced[bookRels] = SerializeXml(*rels);

  // Content types: no override for a part that is not there.
  auto types = CopyOf(store.Xml(store.Get(kContentTypes)));
  {
    pugi::xml_node typesRoot = types->document_element();
    std::vector<pugi::xml_node> drop;
    for (pugi::xml_node type : typesRoot.children("Override")) {
      const char* name = type.attribute("PartName").value();
      if (*name == '/' && view.leftOut.count(name + 1)) drop.push_back(type);
    }
    for (pugi::xml_node type : drop) typesRoot.remove_child(type);
  }
  view.replaced[kContentTypes] = SerializeXml(*types);

  // Document properties: the sheet titles would list removed sheets; they are optional.
  for (const Relationship& rel : RelationshipsOf(store, memo, "")) {
    if (TypeKind(rel.type) != "extended-properties" || rel.external) continue;
    Part* app = store.Find(ResolveTarget("", rel.target));
    if (!app) continue;
    try {
      auto props = CopyOf(store.Xml(*app));
      pugi::xml_node propsRoot = props->document_element();
      for (const char* drop : {"HeadingPairs", "TitlesOfParts"})
        if (pugi::xml_node node = Child(propsRoot, drop)) propsRoot.remove_child(node);
      view.replaced[app->name] = SerializeXml(*props);
    } catch (const Error&) {
      // Unreadable properties go out as they are, as in a whole save.
    }
  }

  // Exactly one selected tab: the first kept sheet.
  for (int i = first; i < last; ++i) {
    Part& part = store.Get(sheets[i].part);
    pugi::xml_node sheetRoot = store.Xml(part).document_element();
    if (HasTabSelected(sheetRoot) == (i == first)) continue;
    auto copy = CopyOf(store.Xml(part));
    SetTabSelected(copy->document_element(), i == first);
    view.replaced[part.name] = SerializeXml(*copy);
  }
  return view;
}

}  // namespace rimbalo::xlsx
