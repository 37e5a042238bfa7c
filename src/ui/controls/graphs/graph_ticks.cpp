#include "ui/controls/graphs/graph_ticks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace nKWGraphTicks {

std::vector<float> TickValues(float min, float max, float spacing, float tolerance) {
    std::vector<float> values;
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(spacing) || !(spacing > 0.0f))
        return values;
    const double end = double(max) + (std::isfinite(tolerance) ? double(tolerance) : 0.0);
    for (uint32 i = 0; i < kMaxTicks; ++i) {
        // In double, so that the product cannot overflow before the sum comes back in range; a
        // value past the end (the only kind that can leave the float range) is never converted.
        const double d = double(min) + double(i) * double(spacing);
        if (!(d <= end) || d > double(FLT_MAX))
            break;
        const float v = float(d);
        // A step too small to move the value repeats it: one tick is enough.
        if (!values.empty() && v == values.back())
            break;
        values.push_back(v);
    }
    return values;
}

std::string FormatValue(float value, int32 places) {
    char format[] = "%.0f";
    format[2] = char('0' + std::clamp(places, 0, 9));
    char text[64];
    // Values beyond what fits in the text (or no number) still give a bounded text.
    const int n = std::snprintf(text, sizeof text, format, double(value));
    if (n < 0)
        return std::string();
    return std::string(text, size_t(std::min(n, int(sizeof text) - 1)));
}

} // namespace nKWGraphTicks
