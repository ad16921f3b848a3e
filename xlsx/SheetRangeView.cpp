#include "xlsx/SheetRangeView.h"

#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>

#include "base/XmlName.h"
#include "xlsx/CaseFolding.h"
#include "res/StringTable.h"
#include "res/Ids.h"
#include "xlsx/Formula.h"
#include "xlsx/Relationships.h"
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

// The parts reachable through relationships from `starts`, never entering a part marked in
// `barred` nor following from `skipFrom` a relationship whose id is in `skipRelIds`: a mark
// per part number.
std::vector<char> Reachable(PartStore& store, PartGraph& graph, const std::vector<int>& starts,
                            const std::vector<char>& barred,
                            const std::unordered_set<std::string>& skipRelIds, int skipFrom) {
  std::vector<char> seen(graph.Size(), 0);
  auto isBarred = [&](int part) { return part < static_cast<int>(barred.size()) && barred[part]; };
  auto visit = [&](int part, std::deque<int>& queue) {
    if (part >= static_cast<int>(seen.size())) seen.resize(graph.Size(), 0);
    if (isBarred(part) || seen[part]) return;
    seen[part] = 1;
    queue.push_back(part);
  };
  std::deque<int> queue;
  for (int start : starts) visit(start, queue);
  while (!queue.empty()) {
    const int part = queue.front();
    queue.pop_front();
    for (const PartGraph::Link& link : graph.Links(store, part)) {
      if (part == skipFrom && skipRelIds.count(link.id)) continue;
      visit(link.target, queue);
    }
  }
  seen.resize(graph.Size(), 0);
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

void PartGraph::Clear() {
  names_.clear();
  numbers_.clear();
  links_.clear();
  written_.clear();
}

int PartGraph::Number(const std::string& name) {
  auto [it, added] = numbers_.emplace(name, static_cast<int>(names_.size()));
  if (added) {
    names_.push_back(name);
    links_.emplace_back();
  }
  return it->second;
}

const std::vector<PartGraph::Link>& PartGraph::Links(PartStore& store, int part) {
  if (!links_[part]) {
    std::vector<Link> links;
    const std::string source = names_[part];  // Number may move names_
    for (const Relationship& rel : Relationships(store, source)) {
      if (rel.external) continue;
      std::string target = ResolveTarget(source, rel.target);
      if (store.Find(target)) links.push_back({rel.id, Number(target)});
    }
    links_[part] = std::move(links);
  }
  return *links_[part];
}

const std::vector<Relationship>& PartGraph::Relationships(PartStore& store,
                                                          const std::string& name) {
  auto known = written_.find(name);
  if (known == written_.end()) known = written_.emplace(name, ReadRelationships(store, name)).first;
  return known->second;
}

SaveView SheetRangeView(PartStore& store, WorkbookPart& workbook, const std::string& workbookName,
                        int first, int count, PartGraph& graph) {
  std::vector<SheetEntry>& sheets = workbook.Sheets();
  const int total = static_cast<int>(sheets.size());
  if (first < 0 || count < 1 || first > total - count) {
    throw Error(
        FormatString(msg::kSheetRangeOutside,
                     {std::to_string(first + 1), std::to_string(count), std::to_string(total)}));
  }
  const int last = first + count;
  auto kept = [&](int i) { return i >= first && i < last; };

  SaveView view;
  std::unordered_set<std::string> removedRelIds, removedFolded;
  std::vector<int> removedStarts;
  for (int i = 0; i < total; ++i) {
    if (kept(i)) continue;
    removedRelIds.insert(sheets[i].relId);
    removedFolded.insert(FoldCase(sheets[i].name));
    removedStarts.push_back(graph.Number(sheets[i].part));
  }
  // A calculation chain lists cells by sheet index: it would point at the wrong sheets.
  for (const Relationship& rel : graph.Relationships(store, workbookName)) {
    if (TypeKind(rel.type) != "calcChain") continue;
    removedRelIds.insert(rel.id);
    removedStarts.push_back(graph.Number(ResolveTarget(workbookName, rel.target)));
  }

  // Parts of removed sheets are left out unless something kept still reaches them; parts
  // nothing reaches at all are none of this save's business and stay.
  std::vector<int> roots;
  for (const Relationship& rel : graph.Relationships(store, ""))
    if (!rel.external) roots.push_back(graph.Number(ResolveTarget("", rel.target)));
  const std::vector<char> keep =
      Reachable(store, graph, roots, {}, removedRelIds, graph.Number(workbookName));
  const std::vector<char> removed = Reachable(store, graph, removedStarts, keep, {}, -1);
  for (int part = 0; part < static_cast<int>(removed.size()); ++part) {
    if (!removed[part]) continue;
    view.leftOut.insert(graph.Name(part));
    view.leftOut.insert(RelsPartName(graph.Name(part)));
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
  for (const Relationship& rel : graph.Relationships(store, "")) {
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
