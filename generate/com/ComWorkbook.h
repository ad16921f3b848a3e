#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// A workbook open in the spreadsheet application.
class ComWorkbook : public Workbook {
 public:
  explicit ComWorkbook(DispatchRef workbook) : workbook_(std::move(workbook)) {}
  std::unique_ptr<Sheets> GetSheets() override;
  // Refuses a file that already exists before asking the application: an invisible
  // application would wait on a replace prompt nobody sees.
  void SaveAs(const std::filesystem::path& file) override;
  // Exports the whole workbook as PDF at once; refuses an existing file as SaveAs does.
  void ExportAsFixedFormat(const std::filesystem::path& file) override;
  void PutSaved(bool saved) override;

 private:
  DispatchRef workbook_;
};

}  // namespace rimbalo::com
