#include "generate/native/NativeRange.h"

#include "generate/native/EngineCall.h"

namespace rimbalo {

void NativeRange::PutValue2(const std::string& text) {
  EngineCall([&] { sheet_.book->Book().SetCellText(sheet_.Index(), cell_, text); });
}

void NativeRange::PutValue2(double number) {
  EngineCall([&] { sheet_.book->Book().SetCellNumber(sheet_.Index(), cell_, number); });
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
      throw AutomationError("横位置の値 " + std::to_string(alignment) + " は設定できません");
  }
  EngineCall([&] { sheet_.book->Book().SetCellAlignment(sheet_.Index(), cell_, value); });
}

}  // namespace rimbalo
