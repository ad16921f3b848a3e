#pragma once
#include <memory>

#include "generate/SpreadsheetModel.h"
#include "generate/native/OpenWorkbook.h"

namespace rimbalo {

// The sheets of a workbook open in the engine, in tab order.
class NativeSheets : public Sheets {
 public:
  explicit NativeSheets(std::shared_ptr<OpenWorkbook> book) : book_(std::move(book)) {}
  // Sheet `index`, counted from 1; an index outside the workbook throws.
  std::unique_ptr<Worksheet> Item(int16_t index) override;

 private:
  std::shared_ptr<OpenWorkbook> book_;
};

}  // namespace rimbalo
