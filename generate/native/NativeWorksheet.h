#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/native/OpenWorkbook.h"

namespace rimbalo {

// A sheet of a workbook open in the engine; stays the same sheet when copies move it.
class NativeWorksheet : public Worksheet {
 public:
  explicit NativeWorksheet(SheetRef sheet) : sheet_(std::move(sheet)) {}
  // The range of one cell; `cell1` and `cell2` must name the same cell.
  std::unique_ptr<Range> GetRange(const std::string& cell1, const std::string& cell2) override;
  // Copies this sheet to stand directly behind `after`, a sheet of the same workbook.
  void Copy(Worksheet& after) override;
  // Renames the sheet; the engine refuses names the spreadsheet would refuse.
  void PutName(const std::string& name) override;
  std::unique_ptr<Tab> GetTab() override;

 private:
  SheetRef sheet_;
};

}  // namespace rimbalo
