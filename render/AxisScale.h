#pragma once
#include <optional>
#include <vector>

// The value axis's range and major unit as the spreadsheet chooses them from the data, unless
// the chart fixes some of them.

namespace rimbalo::render {

struct AxisScale {
  double min = 0;
  double max = 1;
  double majorUnit = 0.2;
  bool operator==(const AxisScale&) const = default;
};

struct AxisScaleFixed {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> majorUnit;
};

// `dataMin` and `dataMax` are the smallest and largest plotted values (both 0 when nothing is
// plotted).
AxisScale AutomaticScale(double dataMin, double dataMax, const AxisScaleFixed& fixed = {});

// The values of the major ticks from min to max, without the rounding drift of repeated sums.
std::vector<double> MajorTicks(const AxisScale& scale);

}  // namespace rimbalo::render
