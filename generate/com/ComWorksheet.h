#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// A worksheet in the spreadsheet application.
class ComWorksheet : public Worksheet {
 public:
  explicit ComWorksheet(DispatchRef sheet) : sheet_(std::move(sheet)) {}
  std::unique_ptr<Range> GetRange(const std::string& cell1, const std::string& cell2) override;
  // Copies behind `after`, which must be a sheet of the same application.
  void Copy(Worksheet& after) override;
  void PutName(const std::string& name) override;
  std::unique_ptr<Tab> GetTab() override;

 private:
  DispatchRef sheet_;
};

}  // namespace rimbalo::com
