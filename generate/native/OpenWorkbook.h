#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "generate/pdf/FilledSheet.h"
#include "xlsx/Workbook.h"

namespace rimbalo {

// A workbook opened through the object model. The engine addresses sheets by tab
// position, which copying shifts; the object model's sheet objects keep a stable id.
class OpenWorkbook {
 public:
  // `file` is the template the book was read from, kept for the PDF renderer.
  OpenWorkbook(xlsx::Workbook book, std::filesystem::path file = {});

  xlsx::Workbook& Book() { return book_; }
  int SheetCount() const { return static_cast<int>(ids_.size()); }
  // The stable id of the sheet at tab position `index` (from 0).
  int IdAt(int index) const { return ids_.at(index); }
  // The tab position of sheet `id`, trying `hint` first and leaving the answer in it.
  int IndexOf(int id, int& hint) const;
  // Copies sheet `id` to stand directly behind sheet `afterId`; returns the copy's id.
  int CopySheet(int id, int afterId);

  // Notes a write into sheet `id`, so the PDF renderer can repeat it on the template.
  void Record(int id, CellWrite write);
  // Notes that sheet `id` was renamed.
  void RecordRename(int id);
  // Every sheet in tab order as its template sheet and the writes made into it.
  std::vector<FilledSheet> FilledSheets() const;
  const std::filesystem::path& TemplateFile() const { return file_; }
  int TemplateSheetCount() const { return templateSheets_; }

 private:
  xlsx::Workbook book_;
  std::vector<int> ids_;  // in tab order
  int nextId_ = 0;
  std::filesystem::path file_;
  int templateSheets_ = 0;
  std::vector<FilledSheet> filled_;  // by id
};

// One sheet of an open workbook, as the sheet, range and tab objects hold it.
struct SheetRef {
  std::shared_ptr<OpenWorkbook> book;
  int id = 0;
  mutable int hint = 0;
  // The sheet's current tab position (from 0).
  int Index() const { return book->IndexOf(id, hint); }
};

}  // namespace rimbalo
