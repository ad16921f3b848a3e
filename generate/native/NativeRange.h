#pragma once
#include <string>

#include "generate/SpreadsheetModel.h"
#include "generate/native/OpenWorkbook.h"

namespace rimbalo {

// One cell of a worksheet, written through the engine.
class NativeRange : public Range {
 public:
  NativeRange(SheetRef sheet, std::string cell)
      : sheet_(std::move(sheet)), cell_(std::move(cell)) {}
  // Stores `text` as text, never as a formula.
  void PutValue2(const std::string& text) override;
  // Stores `number`.
  void PutValue2(double number) override;
  // Sets the cell's horizontal alignment from the spreadsheet's alignment code.
  void PutHorizontalAlignment(int16_t alignment) override;

 private:
  SheetRef sheet_;
  std::string cell_;
};

}  // namespace rimbalo
