#pragma once
#include <list>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "xlsx/PartStore.h"

// docProps/app.xml: the titles of the workbook's parts (sheets, named ranges) and their
// heading groups, kept in step with the sheets.

namespace rimbalo::xlsx {

class DocProps {
 public:
  // Reads the groups of `part` (may be null: no document properties). The worksheet and
  // chart-sheet groups are recognised by holding exactly the given names.
  DocProps(PartStore& store, Part* part, const std::vector<std::string>& worksheets,
           const std::vector<std::string>& chartsheets);

  // Renames `oldName` to `newName` in the named-range titles ("Sheet1!Print_Area").
  void RenameSheet(const std::string& oldName, const std::string& newName);
  // Adds titles of the copy's local names after those of the source sheet.
  void CopySheet(const std::string& source, const std::string& copy);
  // Writes the groups back with the current sheet names, if anything changed.
  void Write(const std::vector<std::string>& worksheets,
             const std::vector<std::string>& chartsheets);

 private:
  struct Title {
    std::string text;   // as written, while unchanged
    std::string sheet;  // the sheet it is scoped to, unquoted; empty for none
    std::string rest;   // "!Print_Area"
  };
  struct Group {
    std::string label;
    std::list<Title> titles;
    int kind = 0;  // 0 other, 1 worksheets, 2 chart sheets
  };
  using TitleRef = std::pair<Group*, std::list<Title>::iterator>;

  PartStore& store_;
  Part* part_;
  std::vector<Group> groups_;
  std::unordered_multimap<std::string, TitleRef> bySheet_;  // folded sheet → its titles
  bool usable_ = false;
  bool changed_ = false;
};

}  // namespace rimbalo::xlsx
