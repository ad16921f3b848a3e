/*
 * Times a run: the difference between two SteadySeconds readings goes into ElapsedTimeText, which
 * formats it for display.
 */
#include "generate/ElapsedTime.h"

#include <chrono>
#include <cstdio>

#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

std::string ElapsedTimeText(long long seconds) {
  if (seconds < 0) seconds = 0;
  char clock[32];
  // Hours wrap at a day, so 90000 seconds (25 hours) print as 01:00:00.
  std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", (seconds / 3600) % 24,
                (seconds / 60) % 60, seconds % 60);
  return FormatString(msg::kElapsedTime, {clock});
}

long long SteadySeconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

}  // namespace rimbalo
