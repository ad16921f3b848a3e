#pragma once
#include <functional>

#include "generate/SpreadsheetModel.h"
#include "generate/com/ComLimits.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// What a run on the application may be told besides the application itself.
struct ComOptions {
  ComLimits limits;
  // Whether Windows has a printer; the system is asked when left empty.
  std::function<bool()> printerInstalled;
};

// The backend that drives the spreadsheet application over COM (Windows only).
class ComBackend : public SpreadsheetBackend {
 public:
  // Gives the application's dispatch interface for one run, or an empty one when the
  // application cannot be started.
  using ApplicationFactory = std::function<DispatchRef()>;

  // The application registered under "Excel.Application".
  ComBackend();
  // Another source of the application object, such as a stand-in.
  explicit ComBackend(ApplicationFactory factory, ComOptions options = {})
      : factory_(std::move(factory)), options_(std::move(options)) {}

  // A new application for one run, driven from the calling thread, which has COM until the
  // application is released; nullptr when it cannot be started. Throws AutomationError
  // when what started is an instance that was running before: it is left alone.
  std::unique_ptr<Application> Start() override;

 private:
  ApplicationFactory factory_;
  ComOptions options_;
};

}  // namespace rimbalo::com
