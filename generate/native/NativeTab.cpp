/*
 * Checks a tab colour sent as a double before the engine gets it.
 */
#include "generate/native/NativeTab.h"

#include <cmath>

#include "generate/native/EngineCall.h"

namespace rimbalo {

void NativeTab::PutColor(double bgr) {
  if (!std::isfinite(bgr) || bgr < 0 || bgr > 4294967295.0 || bgr != std::floor(bgr)) {
    throw AutomationError("タブの色の値が正しくありません");
  }
  // Out of range this cast would be undefined, hence the check first.
  const auto color = static_cast<uint32_t>(bgr);
  EngineCall([&] { sheet_.book->Book().SetTabColor(sheet_.Index(), color); });
}

}  // namespace rimbalo
