#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The spreadsheet object model a run drives: application, workbooks, workbook, sheets,
// worksheet, range and tab, with just the members a run uses. Every call may throw
// AutomationError. An object is released when its unique_ptr goes; the backend keeps
// whatever the object needs alive until then. Backends: the native workbook engine
// (every platform) and the spreadsheet application over COM (Windows).

namespace rimbalo {

class Progress;

// Horizontal alignment codes of the spreadsheet application.
enum : int16_t {
  kAlignLeft = -4131,
  kAlignCenter = -4108,
  kAlignRight = -4152,
};

class Range {
 public:
  virtual ~Range() = default;
  virtual void PutValue2(const std::string& text) = 0;  // always stored as text
  virtual void PutValue2(double number) = 0;
  virtual void PutHorizontalAlignment(int16_t alignment) = 0;
};

class Tab {
 public:
  virtual ~Tab() = default;
  virtual void PutColor(double bgr) = 0;  // the 0x00BBGGRR value as a double
};

class Worksheet {
 public:
  virtual ~Worksheet() = default;
  // The range from cell1 to cell2 (A1 addresses); a run always passes the same cell twice.
  virtual std::unique_ptr<Range> GetRange(const std::string& cell1, const std::string& cell2) = 0;
  // Copies this sheet to stand directly behind `after` (Before omitted).
  virtual void Copy(Worksheet& after) = 0;
  virtual void PutName(const std::string& name) = 0;
  virtual std::unique_ptr<Tab> GetTab() = 0;
};

class Sheets {
 public:
  virtual ~Sheets() = default;
  virtual std::unique_ptr<Worksheet> Item(int16_t index) = 0;  // from 1, in tab order
};

class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual std::unique_ptr<Sheets> GetSheets() = 0;
  // Saves in the template's format; the open workbook is then the file written.
  virtual void SaveAs(const std::filesystem::path& file) = 0;
  // Exports the whole workbook as PDF. A backend may stage the export and finish it in
  // Application::FinishPendingExports.
  virtual void ExportAsFixedFormat(const std::filesystem::path& file) = 0;
  virtual void PutSaved(bool saved) = 0;
  // PDF exports of `companies` companies' sheets will follow: a backend that renders
  // them elsewhere may start its renderers now.
  virtual void ExpectPdfExports(int /*companies*/) {}
};

class Workbooks {
 public:
  virtual ~Workbooks() = default;
  virtual std::unique_ptr<Workbook> Open(const std::filesystem::path& file) = 0;
};

// An export that a backend staged and could not finish.
struct FailedExport {
  std::filesystem::path file;
  std::string description;
  bool lastSave = false;  // a saved workbook, the run's last, that did not get its name
};

class Application {
 public:
  virtual ~Application() = default;
  virtual std::string GetVersion() = 0;
  virtual std::unique_ptr<Workbooks> GetWorkbooks() = 0;
  virtual void PutVisible(bool visible) = 0;
  virtual void Quit() = 0;
  // Finishes exports staged by ExportAsFixedFormat, moving `progress`, and returns those
  // that failed in the order they were asked for. Backends that export at once have none.
  virtual std::vector<FailedExport> FinishPendingExports(Progress& /*progress*/) { return {}; }
  // Whether ExportAsFixedFormat only stages its document, made in FinishPendingExports.
  virtual bool ExportsLater() const { return false; }
  // How the run tells that the user asked it to stop; a backend whose calls can wait
  // forever asks it from a thread of its own while a call is in hand.
  virtual void WatchForStop(std::function<bool()> /*stopRequested*/) {}
  // The run's bar, for a backend that makes a document's pages while the run goes on.
  virtual void ReportPagesTo(Progress& /*progress*/) {}
};

// Starts a spreadsheet application of one backend; nullptr when it cannot be started.
class SpreadsheetBackend {
 public:
  virtual ~SpreadsheetBackend() = default;
  virtual std::unique_ptr<Application> Start() = 0;
  // Whether this backend can make PDF documents here (a renderer may be missing).
  virtual bool CanExportPdf() const { return true; }
};

}  // namespace rimbalo
