#include "generate/ElapsedTime.h"

#include <chrono>
#include <cstdio>

namespace rimbalo {

std::string ElapsedTimeText(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[64];
  std::snprintf(text, sizeof text, "所要時間 : %02lld:%02lld:%02lld\n\n", (seconds / 3600) % 24,
                (seconds / 60) % 60, seconds % 60);
  return text;
}

long long SteadySeconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

}  // namespace rimbalo
