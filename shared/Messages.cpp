/*
 * Looks the string up before calling Show, and copies it into a std::string to join it to the
 * prefix.
 */
#include "shared/Messages.h"

#include "res/StringTable.h"

namespace rimbalo {

MessageAnswer ShowMessageById(Messages& messages, int id, const std::string& prefix,
                              MessageStyle style) {
  const auto text = LookupString(id);
  if (!text) return MessageAnswer::None;
  return messages.Show(prefix + std::string(*text), style);
}

}  // namespace rimbalo
