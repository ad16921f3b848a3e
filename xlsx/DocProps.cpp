/*
 * Loads the heading groups and part titles into memory, applies sheet renames and copies to the
 * titles scoped to a sheet, and rebuilds both XML vectors on Write. The constructor decides
 * whether the data is consistent; if not, `usable_` stays false and the other methods do nothing,
 * leaving the part as it was. Renames and copies find titles through an index keyed by folded
 * sheet name, while the worksheet and chart-sheet groups are refilled from the lists given to
 * Write.
 */
#include "xlsx/DocProps.h"

#include <cstring>

#include "base/XmlName.h"
#include "xlsx/CaseFolding.h"
#include "xlsx/SheetName.h"

namespace rimbalo::xlsx {

namespace {

// The child of `node` with local name `local`, whatever its prefix.
pugi::xml_node Child(pugi::xml_node node, const char* local) {
  for (pugi::xml_node child : node.children()) {
    if (HasLocalName(child.name(), local)) return child;
  }
  return {};
}

// The prefix ("vt:") that `node`'s name carries.
std::string PrefixOf(pugi::xml_node node) {
  std::string name = node.name();
  size_t colon = name.find(':');
  return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

// Splits "Sheet1!Print_Area" into the unquoted sheet name and the rest; false if no sheet.
bool SplitTitle(const std::string& title, std::string& sheet, std::string& rest) {
  // The last '!' is the separator, since a quoted sheet name may contain one itself: "'a!b'!Area"
  // splits into "'a!b'" and "!Area".
  size_t bang = title.rfind('!');
  if (bang == std::string::npos || bang == 0) return false;
  std::string prefix = title.substr(0, bang);
  rest = title.substr(bang);
  if (prefix.size() >= 2 && prefix.front() == '\'' && prefix.back() == '\'') {
    sheet.clear();
    // Stops before the closing apostrophe and skips the second of each doubled pair, so 'It''s'
    // becomes It's.
    for (size_t i = 1; i + 1 < prefix.size(); ++i) {
      sheet += prefix[i];
      if (prefix[i] == '\'' && prefix[i + 1] == '\'') ++i;
    }
  } else {
    sheet = prefix;
  }
  return true;
}

}  // namespace

DocProps::DocProps(PartStore& store, Part* part, const std::vector<std::string>& worksheets,
                   const std::vector<std::string>& chartsheets)
    : store_(store), part_(part) {
  if (!part_) return;
  pugi::xml_node root = store_.Xml(*part_).document_element();
  pugi::xml_node pairs = Child(Child(root, "HeadingPairs"), "vector");
  pugi::xml_node titles = Child(Child(root, "TitlesOfParts"), "vector");
  if (!pairs || !titles) return;
  std::vector<std::string> all;
  for (pugi::xml_node t : titles.children()) all.push_back(t.text().get());
  size_t next = 0;
  pugi::xml_node variant = pairs.first_child();
  // Each group takes two sibling variants, first its label and then its number of titles; the
  // titles themselves are the next `count` entries of the flat list.
  while (variant) {
    pugi::xml_node label = variant.first_child();
    pugi::xml_node countVariant = variant.next_sibling();
    if (!countVariant) return;
    // A missing count reads as -1 and is rejected below, as is one that runs past the end of the
    // list.
    long count = countVariant.first_child().text().as_llong(-1);
    if (count < 0 || next + count > all.size()) return;
    Group group;
    group.label = label.text().get();
    std::vector<std::string> titles(all.begin() + next, all.begin() + next + count);
    next += count;
    // Both names and order must match. A group that matches neither list keeps kind 0 and its own
    // titles.
    if (!worksheets.empty() && titles == worksheets) group.kind = 1;
    if (!chartsheets.empty() && titles == chartsheets) group.kind = 2;
    for (std::string& text : titles) {
      Title title;
      // Sheet names are not split, so a '!' in one cannot make it look like a scoped title. The
      // split must come before `text` is moved from.
      if (group.kind == 0) SplitTitle(text, title.sheet, title.rest);
      title.text = std::move(text);
      group.titles.push_back(std::move(title));
    }
    groups_.push_back(std::move(group));
    variant = countVariant.next_sibling();
  }
  // The counts must use up the whole title list; a leftover title would be lost on rewriting.
  usable_ = next == all.size();
  // Indexing waits until `groups_` is complete, because growing the vector would move the groups
  // and leave the stored pointers dangling.
  for (Group& group : groups_) {
    for (auto it = group.titles.begin(); it != group.titles.end(); ++it)
      if (!it->sheet.empty()) bySheet_.emplace(FoldCase(it->sheet), TitleRef{&group, it});
  }
}

void DocProps::RenameSheet(const std::string& oldName, const std::string& newName) {
  if (!usable_) return;
  // Set even if no title is scoped to the sheet, since the sheet's own entry still has to be
  // rewritten.
  changed_ = true;
  auto range = bySheet_.equal_range(FoldCase(oldName));
  // The references are copied out first: the entries are erased and then filed under the new key,
  // and an emplace may rehash and invalidate `range`.
  std::vector<TitleRef> titles;
  for (auto it = range.first; it != range.second; ++it) titles.push_back(it->second);
  bySheet_.erase(range.first, range.second);
  std::string folded = FoldCase(newName);
  for (TitleRef& ref : titles) {
    ref.second->sheet = newName;
    ref.second->text = QuoteSheetName(newName) + ref.second->rest;
    bySheet_.emplace(folded, ref);
  }
}

void DocProps::CopySheet(const std::string& source, const std::string& copy) {
  if (!usable_) return;
  changed_ = true;
  auto range = bySheet_.equal_range(FoldCase(source));
  std::vector<TitleRef> titles;
  for (auto it = range.first; it != range.second; ++it) titles.push_back(it->second);
  std::string folded = FoldCase(copy);
  for (TitleRef& ref : titles) {
    Title title{QuoteSheetName(copy) + ref.second->rest, copy, ref.second->rest};
    // Inserting into a list leaves other iterators valid, so the references already in the index
    // keep working.
    auto added = ref.first->titles.insert(std::next(ref.second), std::move(title));
    bySheet_.emplace(folded, TitleRef{ref.first, added});
  }
}

void DocProps::Write(const std::vector<std::string>& worksheets,
                     const std::vector<std::string>& chartsheets) {
  if (!usable_ || !changed_) return;
  for (Group& group : groups_) {
    if (group.kind == 0) continue;
    // Titles in these groups have an empty `sheet` and were never indexed, so clearing them leaves
    // no dangling iterator in `bySheet_`.
    group.titles.clear();
    for (const std::string& name : group.kind == 1 ? worksheets : chartsheets)
      group.titles.push_back({name, {}, {}});
  }
  pugi::xml_node root = store_.MutableXml(*part_).document_element();
  pugi::xml_node pairs = Child(Child(root, "HeadingPairs"), "vector");
  pugi::xml_node titles = Child(Child(root, "TitlesOfParts"), "vector");
  // New elements reuse the prefix of the existing vector, so "vt:vector" leads to "vt:variant"; it
  // is empty if there is none.
  std::string prefix = PrefixOf(pairs);
  while (pairs.first_child()) pairs.remove_child(pairs.first_child());
  while (titles.first_child()) titles.remove_child(titles.first_child());
  size_t total = 0;
  for (const Group& group : groups_) {
    pugi::xml_node label = pairs.append_child((prefix + "variant").c_str());
    label.append_child((prefix + "lpstr").c_str()).text().set(group.label.c_str());
    pugi::xml_node count = pairs.append_child((prefix + "variant").c_str());
    count.append_child((prefix + "i4").c_str()).text().set(static_cast<int>(group.titles.size()));
    for (const Title& title : group.titles)
      titles.append_child((prefix + "lpstr").c_str()).text().set(title.text.c_str());
    total += group.titles.size();
  }
  // The size counts variants, two per group: three groups give 6.
  pairs.attribute("size").set_value(static_cast<int>(groups_.size() * 2));
  titles.attribute("size").set_value(static_cast<int>(total));
  changed_ = false;
}

}  // namespace rimbalo::xlsx
