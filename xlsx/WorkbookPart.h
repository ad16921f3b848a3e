#pragma once
#include <pugixml.hpp>
#include <string>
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
};

class WorkbookPart {
 public:
  // Reads the workbook part `part`; throws Error when it lists no sheet.
  WorkbookPart(PartStore& store, Part& part);

  std::vector<SheetEntry>& Sheets() { return sheets_; }
  // Inserts a <sheet> for a new sheet at `index` and shifts what refers to later sheets.
  void InsertSheet(int index, const std::string& name, const std::string& relId,
                   const std::string& part, bool worksheet);
  // Sets the name of sheet `index` in the sheet list.
  void SetSheetName(int index, const std::string& name);
  // Copies the names scoped to sheet `source` to sheet `copy`, pointing at `copyName`.
  void CopyLocalNames(int source, int copy, const std::string& sourceName,
                      const std::string& copyName);
  // Rewrites references to a renamed sheet in every defined name.
  void RenameRefs(const std::string& oldFolded, const std::string& newName);
  // Asks readers to calculate every formula when the file is opened.
  void SetFullCalcOnLoad();
  // Writes the defined names' sheet scopes back to the document.
  void Flush();

 private:
  struct DefinedName {
    pugi::xml_node node;
    int local = -1;                 // localSheetId, -1 for workbook scope
    std::vector<std::string> refs;  // folded sheet names it refers to
  };

  PartStore& store_;
  Part& part_;
  std::vector<SheetEntry> sheets_;
  std::vector<DefinedName> names_;
  std::string relIdAttribute_ = "r:id";
  bool namesChanged_ = false;
};

}  // namespace rimbalo::xlsx
