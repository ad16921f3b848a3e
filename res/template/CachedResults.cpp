/*
 * Works out each period's running sums and the months so far once, in the constructor, for the
 * getters to read.
 */
#include "res/template/CachedResults.h"

namespace rimbalo {

CachedResults::CachedResults(const PeriodFigures& figures) : figures_(figures) {
  for (int p = 0; p < 3; ++p) {
    double sum = 0;
    for (int m = 0; m < 12; ++m) {
      sum += figures_[p][m];
      cumulative_[p][m] = sum;
    }
  }
  // A zero in between does not end the count: figures in months 0 and 2 give 3.
  for (int m = 0; m < 12; ++m)
    if (figures_[0][m] != 0) monthsSoFar_ = m + 1;
}

double CachedResults::Cumulative(int period, int month) const {
  return cumulative_[period][month];
}

std::optional<double> CachedResults::Ratio(double current, double previous) {
  if (previous > 0) return current / previous;
  return std::nullopt;
}

}  // namespace rimbalo
