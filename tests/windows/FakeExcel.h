#pragma once
#include <windows.h>

#include <oaidl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace rimbalo::test {

// A stand-in for the spreadsheet application, in process: its objects are FakeObjects
// that record every IDispatch call as one line of text and keep the workbook's state.
//
// A line reads "<object>.<member> <get|put|call>(<arguments>)", arguments in the member's
// own order: 'text' for a BSTR, "i2 1", "i4 0", "r8 255", "bool true", a worksheet as
// "Sheet<id>", and runs of omitted arguments as "omitted×n". A put without the named
// DISPID_PROPERTYPUT argument ends in " unnamed"; other flags show as "flags<n>".
// Worksheets are "Sheet<id>" (ids 1 and 2 are the template's, copies count on), tabs
// "Tab<id>", ranges "Sheet<id>!<cell>".
class FakeExcel {
 public:
  struct Sheet {
    int id = 0;
    std::string name;
    std::map<std::string, std::string> cells;  // address → value as its line shows it
    std::string alignment;
    std::string tabColor;
  };

  // A failure to raise: the n-th call (from 1; 0 for every one) of a member given as
  // "<Object kind>.<Member>", e.g. "Workbook.SaveAs" or "Range.Value2", and the `times`-1
  // calls after it (a rejected call asked again counts as a call).
  struct Failure {
    std::string member;
    int occurrence = 1;
    std::wstring description;         // raised as EXCEPINFO with DISP_E_EXCEPTION
    bool deferred = false;            // filled in through pfnDeferredFillIn
    HRESULT code = DISP_E_EXCEPTION;  // any other code is returned bare
    int times = 1;
    bool hangs = false;  // the call never returns, as on a prompt nobody sees
  };

  FakeExcel();
  ~FakeExcel();
  FakeExcel(const FakeExcel&) = delete;
  FakeExcel& operator=(const FakeExcel&) = delete;

  // Back to the state of a new fake, for the next run of a test.
  void Reset();
  // A new application object holding one reference, as the system would hand it out.
  IDispatch* NewApplication();

  // Every call, in order; each also written to `logFile` at once when there is one.
  std::vector<std::string> log;
  std::FILE* logFile = nullptr;
  void Record(const std::string& line);
  // The application's main window, answered by Application.Hwnd (none: 0).
  HWND window = nullptr;
  // Application.Quit ends the thread's message loop (the fake in a process of its own).
  bool quitEndsLoop = false;
  // The log without the lines of ranges (the cell writes), to see a run's structure.
  std::vector<std::string> Structure() const;
  // Lines of the log that begin with `prefix`.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const;

  std::wstring version = L"16.0";
  std::vector<Failure> failures;
  // Members the fixed id does not reach; they answer only to the id their name gives.
  std::map<std::string, DISPID> renumbered;

  // Sheets in tab order. A cell shows what the application would keep of a put: a
  // number as "r8 4", a text as 'text' (its text prefix, the apostrophe, dropped), and a
  // text the application would read as a typed entry as "date 2022/11", "number 12" or
  // "formula =A1".
  std::vector<Sheet> sheets;
  const Sheet& SheetById(int id) const;

  // Objects alive now; 0 once every reference has been released.
  int liveObjects = 0;

  // --- used by FakeObject --------------------------------------------------------------
  int nextSheetId = 3;
  std::map<std::string, int> callCounts;
  // The failure due for this call of `member`, or nullptr.
  const Failure* FailureFor(const std::string& member);
};

}  // namespace rimbalo::test
