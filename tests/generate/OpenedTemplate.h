#pragma once
#include <memory>

#include "tests/generate/FakeSpreadsheet.h"

namespace rimbalo::test {

// A fake application with the template open, its sheets at hand and the log emptied, for
// tests that drive filling and arrangements without the job.
struct OpenedTemplate {
  FakeSpreadsheet state;
  FakeBackend backend{state};
  std::unique_ptr<Application> application;
  std::unique_ptr<Workbooks> workbooks;
  std::unique_ptr<Workbook> workbook;
  std::unique_ptr<Sheets> sheets;

  OpenedTemplate() {
    application = backend.Start();
    workbooks = application->GetWorkbooks();
    workbook = workbooks->Open("/template/Org.xlsx");
    sheets = workbook->GetSheets();
    state.log.clear();
  }
};

}  // namespace rimbalo::test
