#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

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
