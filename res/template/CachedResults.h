// The results of the template's formulas for given figures. Written as each formula's cached
// value, so a reader that does not recalculate on load still shows the right numbers.
#pragma once

#include <optional>

#include "res/template/SheetInput.h"

namespace rimbalo {

class CachedResults {
 public:
  // Computes every derived value from the figures (blank input counts as zero).
  explicit CachedResults(const PeriodFigures& figures);

  // The figure of a period and month.
  double Figure(int period, int month) const { return figures_[period][month]; }
  // The sum of a period's months up to and including the given month.
  double Cumulative(int period, int month) const;
  // The sum of a period's twelve months.
  double Total(int period) const { return Cumulative(period, 11); }
  // The months of the current year so far: up to its last month with a figure other than 0,
  // since the program writes 0 for the months still to come.
  int MonthsSoFar() const { return monthsSoFar_; }
  // Whether month (0..11) of the current year has come.
  bool HasCome(int month) const { return month < monthsSoFar_; }
  // current / previous, or nothing when previous is not positive (no meaningful ratio).
  static std::optional<double> Ratio(double current, double previous);

 private:
  PeriodFigures figures_;
  PeriodFigures cumulative_{};
  int monthsSoFar_ = 0;
};

}  // namespace rimbalo
