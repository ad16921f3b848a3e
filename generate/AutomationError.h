#pragma once
#include <stdexcept>
#include <string>

#include "shared/Messages.h"

namespace rimbalo {

// A failed call on the spreadsheet object model, carrying the description the
// application (or the system) gave for it.
class AutomationError : public std::runtime_error {
 public:
  explicit AutomationError(const std::string& description) : std::runtime_error(description) {}
  std::string Description() const { return what(); }
};

// Shows the description of a failed spreadsheet call in an error box, cut to the 511
// bytes the box's text may have.
void ReportAutomationError(Messages& messages, const AutomationError& error);

}  // namespace rimbalo
