/*
 * Serves the help text from the string table, which must hold kBatchUsage.
 */
#include "batch/Usage.h"

#include "res/StringTable.h"
#include "res/Ids.h"

namespace rimbalo {

std::string_view UsageText() {
  return *LookupString(msg::kBatchUsage);
}

}  // namespace rimbalo
