#pragma once
#include "generate/SpreadsheetModel.h"
#include "generate/com/DispatchRef.h"

namespace rimbalo::com {

// A range of a worksheet in the spreadsheet application.
class ComRange : public Range {
 public:
  explicit ComRange(DispatchRef range) : range_(std::move(range)) {}
  // Puts a text that stays text: one the application would read as a formula is sent
  // behind its text prefix, the apostrophe.
  void PutValue2(const std::string& text) override;
  void PutValue2(double number) override;
  void PutHorizontalAlignment(int16_t alignment) override;

 private:
  DispatchRef range_;
};

// The text to send so that the cell keeps `text` as text.
std::string AsCellText(const std::string& text);

}  // namespace rimbalo::com
