#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// The sheets collection of a workbook in the spreadsheet application.
class ComSheets : public Sheets {
 public:
  explicit ComSheets(DispatchRef sheets) : sheets_(std::move(sheets)) {}
  // The sheet at `index` (from 1), asked for with a VT_I2 index.
  std::unique_ptr<Worksheet> Item(int16_t index) override;

 private:
  DispatchRef sheets_;
};

}  // namespace rimbalo::com
