#pragma once
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "xlsx/PartStore.h"

// xl/workbook.xml: the sheets in tab order, the defined names and the calculation settings.

namespace rimbalo::xlsx {

struct SheetEntry {
  std::string name;
  std::string relId;
  std::string part;  // the sheet's part, resolved through the workbook's relationships
  bool worksheet = true;
  pugi::xml_node node;
  std::string relType;  // the workbook's relationship to the part
  std::string relTarget;
  int key = -1;  // stable identity while sheets move
};

class WorkbookPart {
 public:
  // Reads the workbook part `part`; throws Error when it lists no sheet.
  WorkbookPart(PartStore& store, Part& part);

  std::vector<SheetEntry>& Sheets() { return sheets_; }
  // Inserts a <sheet> for a new sheet at `index` and shifts what refers to later sheets.
  void InsertSheet(int index, SheetEntry entry);
  // Sets the name of sheet `index` in the sheet list.
  void SetSheetName(int index, const std::string& name);
  // Copies the names scoped to sheet `source` to sheet `copy`, pointing at `copyName` and
  // at the copy's tables (`tableRenames`: folded old table name → new).
  void CopyLocalNames(int source, int copy, const std::string& copyName,
                      const std::unordered_map<std::string, std::string>& tableRenames = {});
  // Renames column `oldColumnFolded` of table `tableFolded` in every name's structured
  // references.
  void RenameTableColumnRefs(const std::string& tableFolded, const std::string& oldColumnFolded,
                             const std::string& newColumn);
  // Rewrites references to a renamed sheet in every defined name.
  void RenameRefs(const std::string& oldFolded, const std::string& newName);
  // Asks readers to calculate every formula when the file is opened.
  void SetFullCalcOnLoad();
  // The text of the name `name` scoped to sheet `index`, or "" when it has none.
  std::string LocalName(int index, const char* name) const;
  // Writes the defined names' sheet scopes back to the document.
  void Flush();

 private:
  struct DefinedName {
    pugi::xml_node node;
    int scope = -1;                 // key of the sheet it is scoped to, -1 for none
    std::vector<std::string> refs;  // folded sheet names it refers to
  };
  // Files `name` under the sheets it refers to.
  void IndexRefs(DefinedName* name);

  PartStore& store_;
  Part& part_;
  std::vector<SheetEntry> sheets_;
  std::vector<std::unique_ptr<DefinedName>> names_;
  std::unordered_multimap<int, DefinedName*> byScope_;
  std::unordered_multimap<std::string, DefinedName*> byRef_;
  int nextKey_ = 0;
  std::string relIdAttribute_ = "r:id";
  unsigned maxSheetId_ = 0;
  bool namesChanged_ = false;
};

}  // namespace rimbalo::xlsx
