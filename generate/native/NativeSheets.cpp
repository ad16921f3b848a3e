/*
 * Turns a sheet number into a worksheet object that shares the open workbook.
 */
#include "generate/native/NativeSheets.h"

#include "generate/AutomationError.h"
#include "generate/native/NativeWorksheet.h"

namespace rimbalo {

std::unique_ptr<Worksheet> NativeSheets::Item(int16_t index) {
  if (index < 1 || index > book_->SheetCount()) {
    throw AutomationError("シート番号 " + std::to_string(index) +
                          " のシートはありません（シートは" + std::to_string(book_->SheetCount()) +
                          "枚です）");
  }
  // Number 1 is position 0; the position also serves as the first hint for finding the id.
  return std::make_unique<NativeWorksheet>(SheetRef{book_, book_->IdAt(index - 1), index - 1});
}

}  // namespace rimbalo
