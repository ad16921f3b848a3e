#pragma once
#include <functional>
#include <memory>
#include <set>

#include "base/ComInit.h"
#include "generate/SpreadsheetModel.h"
#include "generate/com/ComSession.h"
#include "generate/com/DispatchRef.h"
#include "generate/com/MessageFilter.h"

// The spreadsheet object model over the spreadsheet application's COM automation: the
// application, its workbooks, a workbook, its sheets, a worksheet, a range and a tab,
// each holding the IDispatch of its object and calling it by name.

namespace rimbalo::com {

// The spreadsheet application driven over its dispatch interface, every call under the
// run's session. Releasing it lets the application go, then makes sure the instance is
// gone (waiting a while for one told to quit, ending it otherwise), then lets COM go on
// this thread; it must be released on the thread that made it, after every object it
// handed out.
class ComApplication : public Application {
 public:
  ComApplication(std::unique_ptr<ComApartment> apartment, DispatchRef application,
                 std::unique_ptr<ComSession> session);
  ~ComApplication() override;
  // Finds the instance's process from its main window and takes it as the run's own,
  // unless it was running before (`runningBefore`): then throws AutomationError and
  // leaves the instance alone. Turns the application's alerts off for the run.
  void Claim(const std::set<DWORD>& runningBefore);
  std::string GetVersion() override;
  std::unique_ptr<Workbooks> GetWorkbooks() override;
  void PutVisible(bool visible) override;
  void Quit() override;
  void WatchForStop(std::function<bool()> stopRequested) override;

 private:
  std::unique_ptr<ComApartment> apartment_;  // declared first: released last
  BusyRetryFilter filter_;
  std::unique_ptr<ComSession> session_;
  DispatchRef application_;
  bool toldToQuit_ = false;
};

// The workbooks collection of the spreadsheet application.
class ComWorkbooks : public Workbooks {
 public:
  ComWorkbooks(ComSession* session, DispatchRef workbooks)
      : session_(session), workbooks_(std::move(workbooks)) {}
  // Opens `file` (a full path) with every other argument left to the application.
  std::unique_ptr<Workbook> Open(const std::filesystem::path& file) override;

 private:
  ComSession* session_;
  DispatchRef workbooks_;
};

// A workbook open in the spreadsheet application.
class ComWorkbook : public Workbook {
 public:
  ComWorkbook(ComSession* session, DispatchRef workbook)
      : session_(session), workbook_(std::move(workbook)) {}
  std::unique_ptr<Sheets> GetSheets() override;
  // Refuses a file that already exists before asking the application: an invisible
  // application would wait on a replace prompt nobody sees. A file the application was
  // writing when it had to be ended is removed: it may be cut short.
  void SaveAs(const std::filesystem::path& file) override;
  // Exports the whole workbook as PDF at once; refuses an existing file and removes a cut
  // one as SaveAs does. A failure on a machine without a printer says so.
  void ExportAsFixedFormat(const std::filesystem::path& file) override;
  void PutSaved(bool saved) override;

 private:
  ComSession* session_;
  DispatchRef workbook_;
};

// The sheets collection of a workbook in the spreadsheet application.
class ComSheets : public Sheets {
 public:
  ComSheets(ComSession* session, DispatchRef sheets)
      : session_(session), sheets_(std::move(sheets)) {}
  // The sheet at `index` (from 1), asked for with a VT_I2 index.
  std::unique_ptr<Worksheet> Item(int16_t index) override;

 private:
  ComSession* session_;
  DispatchRef sheets_;
};

// A worksheet in the spreadsheet application.
class ComWorksheet : public Worksheet {
 public:
  ComWorksheet(ComSession* session, DispatchRef sheet)
      : session_(session), sheet_(std::move(sheet)) {}
  std::unique_ptr<Range> GetRange(const std::string& cell1, const std::string& cell2) override;
  // Copies behind `after`, which must be a sheet of the same application.
  void Copy(Worksheet& after) override;
  void PutName(const std::string& name) override;
  std::unique_ptr<Tab> GetTab() override;

 private:
  ComSession* session_;
  DispatchRef sheet_;
};

// A range of a worksheet in the spreadsheet application.
class ComRange : public Range {
 public:
  ComRange(ComSession* session, DispatchRef range) : session_(session), range_(std::move(range)) {}
  // Puts a text that stays text: sent behind the application's text prefix, the
  // apostrophe, so that nothing in it is read as a date, a number or a formula.
  void PutValue2(const std::string& text) override;
  void PutValue2(double number) override;
  void PutHorizontalAlignment(int16_t alignment) override;

 private:
  ComSession* session_;
  DispatchRef range_;
};

// The text to send so that the cell keeps `text` as text.
std::string AsCellText(const std::string& text);

// The tab of a worksheet in the spreadsheet application.
class ComTab : public Tab {
 public:
  ComTab(ComSession* session, DispatchRef tab) : session_(session), tab_(std::move(tab)) {}
  // Sends the colour as VT_R8, the way the application takes it.
  void PutColor(double bgr) override;

 private:
  ComSession* session_;
  DispatchRef tab_;
};

}  // namespace rimbalo::com
