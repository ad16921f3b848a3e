#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// The spreadsheet application driven over its dispatch interface. Releasing it lets the
// application go without telling it to quit.
class ComApplication : public Application {
 public:
  explicit ComApplication(DispatchRef application) : application_(std::move(application)) {}
  std::string GetVersion() override;
  std::unique_ptr<Workbooks> GetWorkbooks() override;
  void PutVisible(bool visible) override;
  void Quit() override;

 private:
  DispatchRef application_;
};

}  // namespace rimbalo::com
