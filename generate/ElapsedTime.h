#pragma once
#include <string>

namespace rimbalo {

// "所要時間 : HH:MM:SS\n\n" for a span of `seconds`; whole days are not shown.
std::string ElapsedTimeText(long long seconds);

// The steady clock in whole seconds, for timing a run.
long long SteadySeconds();

}  // namespace rimbalo
