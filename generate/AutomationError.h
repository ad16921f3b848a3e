#pragma once
#include <stdexcept>
#include <string>

namespace rimbalo {

// A failed call on the spreadsheet object model, carrying the description the
// application (or the system) gave for it.
class AutomationError : public std::runtime_error {
 public:
  explicit AutomationError(const std::string& description) : std::runtime_error(description) {}
  std::string Description() const { return what(); }
};

}  // namespace rimbalo
