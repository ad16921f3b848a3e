#pragma once
#include <memory>

#include "base/ComInit.h"
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

// The spreadsheet object model over the spreadsheet application's COM automation: the
// application, its workbooks, a workbook, its sheets, a worksheet, a range and a tab,
// each holding the IDispatch of its object and calling it by name.

namespace rimbalo::com {

// The spreadsheet application driven over its dispatch interface. Releasing it lets the
// application go without telling it to quit, then lets COM go on this thread; it must be
// released on the thread that made it, after every object it handed out.
class ComApplication : public Application {
 public:
  ComApplication(std::unique_ptr<ComApartment> apartment, DispatchRef application)
      : apartment_(std::move(apartment)), application_(std::move(application)) {}
  std::string GetVersion() override;
  std::unique_ptr<Workbooks> GetWorkbooks() override;
  void PutVisible(bool visible) override;
  void Quit() override;

 private:
  std::unique_ptr<ComApartment> apartment_;  // declared first: released last
  DispatchRef application_;
};

// The workbooks collection of the spreadsheet application.
class ComWorkbooks : public Workbooks {
 public:
  explicit ComWorkbooks(DispatchRef workbooks) : workbooks_(std::move(workbooks)) {}
  // Opens `file` (a full path) with every other argument left to the application.
  std::unique_ptr<Workbook> Open(const std::filesystem::path& file) override;

 private:
  DispatchRef workbooks_;
};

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

// The sheets collection of a workbook in the spreadsheet application.
class ComSheets : public Sheets {
 public:
  explicit ComSheets(DispatchRef sheets) : sheets_(std::move(sheets)) {}
  // The sheet at `index` (from 1), asked for with a VT_I2 index.
  std::unique_ptr<Worksheet> Item(int16_t index) override;

 private:
  DispatchRef sheets_;
};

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

// A range of a worksheet in the spreadsheet application.
class ComRange : public Range {
 public:
  explicit ComRange(DispatchRef range) : range_(std::move(range)) {}
  // Puts a text that stays text: one the application would read as a formula is sent
  // behind its text prefix, the apostrophe.
  void PutValue2(const std::string& text) override;
  void PutValue2(double number) override;
  void PutHorizontalAlignment(int16_t alignment) override;

 private:
  DispatchRef range_;
};

// The text to send so that the cell keeps `text` as text.
std::string AsCellText(const std::string& text);

// The tab of a worksheet in the spreadsheet application.
class ComTab : public Tab {
 public:
  explicit ComTab(DispatchRef tab) : tab_(std::move(tab)) {}
  // Sends the colour as VT_R8, the way the application takes it.
  void PutColor(double bgr) override;

 private:
  DispatchRef tab_;
};

}  // namespace rimbalo::com
