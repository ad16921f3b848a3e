#pragma once
#include <ctime>

namespace rimbalo {

// A local time in November 2022, so the as-of default reads "2022年11月現在".
inline std::tm November2022() {
  std::tm t{};
  t.tm_year = 122;
  t.tm_mon = 10;
  t.tm_mday = 14;
  return t;
}

}  // namespace rimbalo
