/*
 * Writes text, numbers and alignment into one cell through the engine, then records the same write
 * with the workbook for the PDF renderer. The engine goes first, so a write that throws there is
 * not recorded.
 */
#include "generate/native/NativeRange.h"

#include "generate/native/EngineCall.h"

namespace rimbalo {

void NativeRange::PutValue2(const std::string& text) {
  EngineCall([&] { sheet_.book->Book().SetCellText(sheet_.Index(), cell_, text); });
  sheet_.book->Record(sheet_.id, {cell_, CellWrite::Kind::Text, text, 0, 0});
}

void NativeRange::PutValue2(double number) {
  EngineCall([&] { sheet_.book->Book().SetCellNumber(sheet_.Index(), cell_, number); });
  sheet_.book->Record(sheet_.id, {cell_, CellWrite::Kind::Number, {}, number, 0});
}

void NativeRange::PutHorizontalAlignment(int16_t alignment) {
  xlsx::HorizontalAlignment value;
  switch (alignment) {
    case kAlignLeft:
      value = xlsx::HorizontalAlignment::Left;
      break;
    case kAlignCenter:
      value = xlsx::HorizontalAlignment::Center;
      break;
    case kAlignRight:
      value = xlsx::HorizontalAlignment::Right;
      break;
    default:
      // Thrown before the engine is called, so an unknown code leaves both the cell and the record
      // as they were.
      throw AutomationError("横位置の値 " + std::to_string(alignment) + " は設定できません");
  }
  EngineCall([&] { sheet_.book->Book().SetCellAlignment(sheet_.Index(), cell_, value); });
  // Records the caller's code, not the engine's enum value.
  sheet_.book->Record(sheet_.id, {cell_, CellWrite::Kind::Alignment, {}, 0, alignment});
}

}  // namespace rimbalo
