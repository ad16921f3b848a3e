/*
 * Stands in for a spreadsheet application whose objects accept the calls of a run and drop the
 * data. One hook travels from the backend through the application and its workbook list to each
 * opened workbook, where saving runs it.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "generate/SpreadsheetModel.h"

namespace rimbalo::test {

// A spreadsheet that writes nothing and whose every save first calls `beforeSave`, then
// leaves an empty file: a run that can be slowed or held in the middle.
class WaitingBackend : public SpreadsheetBackend {
 public:
  // The function is moved into shared ownership, so every application and workbook calls the same
  // object and its state, even after the backend is gone.
  explicit WaitingBackend(std::function<void()> beforeSave)
      : beforeSave_(std::make_shared<std::function<void()>>(std::move(beforeSave))) {}
  std::unique_ptr<Application> Start() override { return std::make_unique<App>(beforeSave_); }

 private:
  using Hook = std::shared_ptr<std::function<void()>>;
  struct NoRange : Range {
    void PutValue2(const std::string&) override {}
    void PutValue2(double) override {}
    void PutHorizontalAlignment(int16_t) override {}
  };
  struct NoTab : Tab {
    void PutColor(double) override {}
  };
  struct Sheet : Worksheet {
    std::unique_ptr<Range> GetRange(const std::string&, const std::string&) override {
      return std::make_unique<NoRange>();
    }
    void Copy(Worksheet&) override {}
    void PutName(const std::string&) override {}
    std::unique_ptr<Tab> GetTab() override { return std::make_unique<NoTab>(); }
  };
  struct AllSheets : Sheets {
    // Any index gives a new sheet, so nothing done to one shows up in another.
    std::unique_ptr<Worksheet> Item(int16_t) override { return std::make_unique<Sheet>(); }
  };
  struct Book : Workbook {
    explicit Book(Hook hook) : hook(std::move(hook)) {}
    std::unique_ptr<Sheets> GetSheets() override { return std::make_unique<AllSheets>(); }
    // The hook runs on the caller's thread before the file is touched: while it blocks, the save
    // has not created anything, and if it throws, no file is written.
    void SaveAs(const std::filesystem::path& file) override {
      (*hook)();
      std::ofstream(file) << "";
    }
    // Exports go through SaveAs, so saving and then exporting one workbook runs the hook twice.
    void ExportAsFixedFormat(const std::filesystem::path& file) override { SaveAs(file); }
    void PutSaved(bool) override {}
    Hook hook;
  };
  struct Books : Workbooks {
    explicit Books(Hook hook) : hook(std::move(hook)) {}
    // The path is ignored, so the file to open need not exist.
    std::unique_ptr<Workbook> Open(const std::filesystem::path&) override {
      return std::make_unique<Book>(hook);
    }
    Hook hook;
  };
  struct App : Application {
    explicit App(Hook hook) : hook(std::move(hook)) {}
    std::string GetVersion() override { return "16.0"; }
    std::unique_ptr<Workbooks> GetWorkbooks() override { return std::make_unique<Books>(hook); }
    void PutVisible(bool) override {}
    void Quit() override {}
    Hook hook;
  };
  Hook beforeSave_;
};

}  // namespace rimbalo::test
