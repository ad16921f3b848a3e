/*
 * Joins three string-table entries into one text; an id whose lookup fails still leaves an empty
 * line.
 */
#include "dialog/VersionHistory.h"

#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

std::string VersionHistoryText() {
  std::string text;
  for (int id : {msg::kVersionHistory3, msg::kVersionHistory2, msg::kVersionHistory1}) {
    if (const auto line = LookupString(id)) text.append(*line);
    text.append("\r\n");
  }
  return text;
}

}  // namespace rimbalo
