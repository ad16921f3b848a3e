#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/native/OpenWorkbook.h"

namespace rimbalo {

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
