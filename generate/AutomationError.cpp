/*
 * Turns an error's description into one message, so callers share the same length limit and box
 * style.
 */
#include "generate/AutomationError.h"

#include <cstddef>

#include "base/Utf8Text.h"

namespace rimbalo {

void ReportAutomationError(Messages& messages, const AutomationError& error) {
  constexpr std::size_t kMaxDescriptionBytes = 511;
  messages.Show(CutUtf8Bytes(error.Description(), kMaxDescriptionBytes), MessageStyle::Error);
}

}  // namespace rimbalo
