#pragma once
#include <memory>
#include <string>

#include "generate/SpreadsheetModel.h"
#include "generate/native/OpenWorkbook.h"
#include "generate/native/PdfExportQueue.h"
#include "xlsx/SaveGroup.h"

// The spreadsheet object model over the native workbook engine: the application, its
// workbooks, a workbook, its sheets, a worksheet, a range and a tab, each a thin adapter
// that turns the engine's failures into AutomationError.

namespace rimbalo {

// The application object of the native backend: the engine stands in for the
// spreadsheet application, LibreOffice for its PDF export.
class NativeApplication : public Application {
 public:
  // Saves on this thread are grouped for their sync until the application is gone.
  explicit NativeApplication(std::shared_ptr<const PdfRenderer> renderer)
      : exports_(std::make_shared<PdfExportQueue>(std::move(renderer))),
        saves_(std::make_unique<xlsx::SaveGroup>()) {}
  // A version the job accepts: the engine does all the job asks of the application.
  std::string GetVersion() override { return "16.0"; }
  std::unique_ptr<Workbooks> GetWorkbooks() override;
  // Nothing to show or hide.
  void PutVisible(bool) override {}
  // Nothing runs apart from this process; objects still held stay usable until released.
  void Quit() override {}
  // Gives the saved workbooks still pending their names, then makes the PDF documents.
  std::vector<FailedExport> FinishPendingExports(Progress& progress) override;
  bool ExportsLater() const override { return true; }
  // A document of many pages drawn at once is left at a stop between its sheets.
  void WatchForStop(std::function<bool()> stopRequested) override {
    exports_->WatchForStop(std::move(stopRequested));
  }
  // A document of many pages drawn at once moves the bar as its sheets are drawn.
  void ReportPagesTo(Progress& progress) override { exports_->ReportPagesTo(progress); }

 private:
  std::shared_ptr<PdfExportQueue> exports_;
  std::unique_ptr<xlsx::SaveGroup> saves_;
};

// The workbooks collection of the native application.
class NativeWorkbooks : public Workbooks {
 public:
  explicit NativeWorkbooks(std::shared_ptr<PdfExportQueue> exports)
      : exports_(std::move(exports)) {}
  // Opens an .xlsx package; a missing or broken file throws with the engine's description.
  std::unique_ptr<Workbook> Open(const std::filesystem::path& file) override;

 private:
  std::shared_ptr<PdfExportQueue> exports_;
};

// A workbook open in the engine; its PDF exports go to the application's queue.
class NativeWorkbook : public Workbook {
 public:
  NativeWorkbook(std::shared_ptr<OpenWorkbook> book, std::shared_ptr<PdfExportQueue> exports)
      : book_(std::move(book)), exports_(std::move(exports)) {}
  std::unique_ptr<Sheets> GetSheets() override;
  // Saves as .xlsx; an existing file is never replaced (throws, naming it).
  void SaveAs(const std::filesystem::path& file) override;
  // Stages the workbook as it is now; the document is made by FinishPendingExports.
  void ExportAsFixedFormat(const std::filesystem::path& file) override;
  // Nothing to do: the engine never asks whether to save.
  void PutSaved(bool) override {}
  // Starts LibreOffice while the workbooks are made.
  void ExpectPdfExports(int companies) override;

 private:
  std::shared_ptr<OpenWorkbook> book_;
  std::shared_ptr<PdfExportQueue> exports_;
};

// The sheets of a workbook open in the engine, in tab order.
class NativeSheets : public Sheets {
 public:
  explicit NativeSheets(std::shared_ptr<OpenWorkbook> book) : book_(std::move(book)) {}
  // Sheet `index`, counted from 1; an index outside the workbook throws.
  std::unique_ptr<Worksheet> Item(int16_t index) override;

 private:
  std::shared_ptr<OpenWorkbook> book_;
};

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

// One cell of a worksheet, written through the engine.
class NativeRange : public Range {
 public:
  NativeRange(SheetRef sheet, std::string cell)
      : sheet_(std::move(sheet)), cell_(std::move(cell)) {}
  // Stores `text` as text, never as a formula.
  void PutValue2(const std::string& text) override;
  // Stores `number`.
  void PutValue2(double number) override;
  // Sets the cell's horizontal alignment from the spreadsheet's alignment code.
  void PutHorizontalAlignment(int16_t alignment) override;

 private:
  SheetRef sheet_;
  std::string cell_;
};

// The tab of a sheet, coloured through the engine.
class NativeTab : public Tab {
 public:
  explicit NativeTab(SheetRef sheet) : sheet_(std::move(sheet)) {}
  // Sets the tab colour from a 0x00BBGGRR value sent as a double.
  void PutColor(double bgr) override;

 private:
  SheetRef sheet_;
};

}  // namespace rimbalo
