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

// The application can no longer be used in the middle of a run: it stayed busy, did not
// answer in time and was ended, was ended for a stop, or went by itself. Every later call
// would fail as well, so the run stops at once and tells what it was doing. Not an
// AutomationError, so that the arrangements' handlers let it through to the job.
class ApplicationUnusable : public std::runtime_error {
 public:
  explicit ApplicationUnusable(const std::string& description) : std::runtime_error(description) {}
};

// Shows the description of a failed spreadsheet call in an error box, cut to the 511
// bytes the box's text may have.
void ReportAutomationError(Messages& messages, const AutomationError& error);

}  // namespace rimbalo
