#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// The workbooks collection of the spreadsheet application.
class ComWorkbooks : public Workbooks {
 public:
  explicit ComWorkbooks(DispatchRef workbooks) : workbooks_(std::move(workbooks)) {}
  // Opens `file` (a full path) with every other argument left to the application.
  std::unique_ptr<Workbook> Open(const std::filesystem::path& file) override;

 private:
  DispatchRef workbooks_;
};

}  // namespace rimbalo::com
