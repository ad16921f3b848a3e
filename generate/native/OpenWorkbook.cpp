#include "generate/native/OpenWorkbook.h"

#include <algorithm>

#include "generate/AutomationError.h"

namespace rimbalo {

OpenWorkbook::OpenWorkbook(xlsx::Workbook book) : book_(std::move(book)) {
  for (int i = 0; i < book_.SheetCount(); ++i) ids_.push_back(nextId_++);
}

int OpenWorkbook::IndexOf(int id, int& hint) const {
  if (hint >= 0 && hint < SheetCount() && ids_[hint] == id) return hint;
  auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it == ids_.end()) throw AutomationError("シートが見つかりません");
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
  ids_.insert(ids_.begin() + copy, newId);
  return newId;
}

}  // namespace rimbalo
