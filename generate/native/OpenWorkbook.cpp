/*
 * Keeps a stable id for each sheet while copies shift tab positions, along with the writes made
 * under that id. ids_ follows tab order and filled_ is indexed by id, so the two must grow
 * together.
 */
#include "generate/native/OpenWorkbook.h"

#include <algorithm>

#include "res/StringTable.h"
#include "generate/AutomationError.h"
#include "res/Ids.h"

namespace rimbalo {

OpenWorkbook::OpenWorkbook(xlsx::Workbook book, std::filesystem::path file)
    : book_(std::move(book)), file_(std::move(file)), templateSheets_(book_.SheetCount()) {
  for (int i = 0; i < book_.SheetCount(); ++i) {
    ids_.push_back(nextId_++);
    filled_.push_back(FilledSheet{i, {}, false});
  }
}

int OpenWorkbook::IndexOf(int id, int& hint) const {
  // A copy may have made the hint stale, so it counts only if the id is still there; otherwise the
  // list is searched.
  if (hint >= 0 && hint < SheetCount() && ids_[hint] == id) return hint;
  auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it == ids_.end()) throw AutomationError(FormatString(msg::kSheetNotFound, {}));
  hint = static_cast<int>(it - ids_.begin());
  return hint;
}

int OpenWorkbook::CopySheet(int id, int afterId) {
  int hint = -1;
  const int from = IndexOf(id, hint);
  hint = -1;
  const int after = IndexOf(afterId, hint);
  const int copy = book_.CopySheet(from, after);
  const int newId = nextId_++;
  // With ids 0, 1, 2, a copy at position 2 gives 0, 1, 3, 2.
  ids_.insert(ids_.begin() + copy, newId);
  // Appending lands at index newId, since ids are handed out without gaps.
  filled_.push_back(filled_.at(id));  // the copy carries what was written so far
  return newId;
}

void OpenWorkbook::Record(int id, CellWrite write) {
  filled_.at(id).writes.push_back(std::move(write));
}

void OpenWorkbook::RecordRename(int id) {
  filled_.at(id).renamed = true;
}

std::vector<FilledSheet> OpenWorkbook::FilledSheets() const {
  std::vector<FilledSheet> sheets;
  for (int id : ids_) sheets.push_back(filled_.at(id));
  return sheets;
}

}  // namespace rimbalo
