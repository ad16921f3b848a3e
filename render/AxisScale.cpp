#include "render/AxisScale.h"

#include <algorithm>
#include <cmath>

namespace rimbalo::render {

namespace {

// The smallest of 1, 2 and 5 times a power of ten that cuts `range` into at most ten parts
// (and so at least five, or four for ranges just above a power of ten times 2).
double NiceUnit(double range) {
  if (!(range > 0)) return 0.2;
  const double power = std::pow(10.0, std::floor(std::log10(range)));
  const double scaled = range / power;  // [1, 10)
  if (scaled <= 2.0 + 1e-9) return 0.2 * power;
  if (scaled <= 5.0 + 1e-9) return 0.5 * power;
  return power;
}

double FloorTo(double value, double unit) {
  return std::floor(value / unit + 1e-9) * unit;
}

double CeilTo(double value, double unit) {
  return std::ceil(value / unit - 1e-9) * unit;
}

// Ticks are multiples of the unit: printed as such, without the drift of 0.1 + 0.2.
double Clean(double value, double unit) {
  const double steps = std::round(value / unit);
  if (std::fabs(value / unit - steps) < 1e-9) {
    const double cleaned = steps * unit;
    // Round to the unit's own decimals so 0.30000000000000004 prints as 0.3.
    const double decimals = std::max(0.0, -std::floor(std::log10(unit)) + 1);
    const double factor = std::pow(10.0, decimals);
    return std::round(cleaned * factor) / factor;
  }
  return value;
}

}  // namespace

AxisScale AutomaticScale(double dataMin, double dataMax, const AxisScaleFixed& fixed) {
  if (dataMin > dataMax) std::swap(dataMin, dataMax);
  if (fixed.min) dataMin = std::min(dataMin, *fixed.min);
  if (fixed.max) dataMax = std::max(dataMax, *fixed.max);

  // An axis starts at zero unless the figures lie close together far from it (within a
  // sixth of the one farthest from zero); then it starts half their spread below them.
  double low = dataMin;
  double high = dataMax;
  bool lowIsZero = false;
  bool highIsZero = false;
  if (dataMin == dataMax) {
    if (dataMin == 0) {
      low = 0;
      high = 1;
      lowIsZero = true;
    } else if (dataMin > 0) {
      low = 0;
      lowIsZero = true;
    } else {
      high = 0;
      highIsZero = true;
    }
  } else if (dataMin >= 0) {
    if ((dataMax - dataMin) / dataMax > 1.0 / 6) {
      low = 0;
      lowIsZero = true;
    } else {
      low = dataMin - (dataMax - dataMin) / 2;
    }
  } else if (dataMax <= 0) {
    if ((dataMax - dataMin) / -dataMin > 1.0 / 6) {
      high = 0;
      highIsZero = true;
    } else {
      high = dataMax + (dataMax - dataMin) / 2;
    }
  }
  // Headroom of a twentieth of the span from the axis's other end (zero, where it starts
  // there) beyond the figures, away from a zero end: 4,454..9,600 reaches 10,080, so the
  // axis runs to 12,000 in steps of 2,000, as the spreadsheet and LibreOffice draw it.
  const double spread = dataMax - dataMin;
  if (!highIsZero && !(dataMin == 0 && dataMax == 0))
    high = dataMax + 0.05 * (lowIsZero ? dataMax : spread);
  if (!lowIsZero && dataMin < 0) low = dataMin - 0.05 * (highIsZero ? -dataMin : spread);
  if (fixed.min) low = *fixed.min;
  if (fixed.max) high = *fixed.max;
  if (!(high > low)) high = low + (low == 0 ? 1 : std::fabs(low));

  AxisScale scale;
  scale.majorUnit =
      fixed.majorUnit && *fixed.majorUnit > 0 ? *fixed.majorUnit : NiceUnit(high - low);
  scale.min = fixed.min ? *fixed.min : Clean(FloorTo(low, scale.majorUnit), scale.majorUnit);
  scale.max = fixed.max ? *fixed.max : Clean(CeilTo(high, scale.majorUnit), scale.majorUnit);
  if (!(scale.max > scale.min)) scale.max = scale.min + scale.majorUnit;
  return scale;
}

std::vector<double> MajorTicks(const AxisScale& scale) {
  std::vector<double> ticks;
  if (!(scale.majorUnit > 0) || !(scale.max >= scale.min)) return ticks;
  const double count = (scale.max - scale.min) / scale.majorUnit;
  if (count > 1000) return {scale.min, scale.max};
  for (int i = 0; i <= static_cast<int>(std::floor(count + 1e-9)); ++i)
    ticks.push_back(Clean(scale.min + i * scale.majorUnit, scale.majorUnit));
  return ticks;
}

}  // namespace rimbalo::render
