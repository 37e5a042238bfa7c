// Tick values and their labels, shared by the charts. A run of ticks steps from an axis minimum by
// a spacing while it stays within the maximum plus a tolerance; every value is computed from its
// index (min + i * spacing), so the run ends for any range: an empty, reversed or equal-ended
// range, a spacing that is zero, negative, no number or too small to move a float, and infinite or
// huge ends all give a bounded run (at most kMaxTicks values).
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

namespace nKWGraphTicks {

inline constexpr uint32 kMaxTicks = 4096;

// min, min + spacing, ... while value <= max + tolerance.
std::vector<float> TickValues(float min, float max, float spacing, float tolerance);

// The value as "%.Nf" with N the decimal places (limited to 0..9).
std::string FormatValue(float value, int32 places);

} // namespace nKWGraphTicks
