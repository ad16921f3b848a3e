#pragma once
#include <functional>

#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// The backend that drives the spreadsheet application over COM (Windows only).
class ComBackend : public SpreadsheetBackend {
 public:
  // Gives the application's dispatch interface for one run, or an empty one when the
  // application cannot be started.
  using ApplicationFactory = std::function<DispatchRef()>;

  // The application registered under "Excel.Application".
  ComBackend();
  // Another source of the application object, such as an in-process stand-in.
  explicit ComBackend(ApplicationFactory factory) : factory_(std::move(factory)) {}

  // A new application for one run, driven from the calling thread, which has COM until the
  // application is released; nullptr when it cannot be started.
  std::unique_ptr<Application> Start() override;

 private:
  ApplicationFactory factory_;
};

}  // namespace rimbalo::com
