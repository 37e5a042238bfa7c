#include "occupants/construction/construction_schedule.h"

#include <algorithm>
#include <cmath>

#include "occupants/construction/construction_tuning.h"

namespace {

// round-to-nearest-even of a day count, limited to at most one day; negative and non-finite
// lengths (a building below the ground) count as 0.
uint32 AtMostOneDay(float days) {
    const float rounded = std::nearbyint(days);
    if (!(rounded > 0.0f))
        return 0;
    return 1;
}

} // namespace

VX9ConstructionDays VX9ConstructionDayCounts(const VX9ConstructionTuning& tuning, float ground, float baseHeight,
                                             float top, uint32 segments, uint32 buildingDays) {
    VX9ConstructionDays d;
    const uint32 n = std::max<uint32>(segments, 1);
    const int64 total = buildingDays == 0 ? 10 : buildingDays;
    d.firstPhase = AtMostOneDay(tuning.scaffoldGrowthRate * (baseHeight - ground));
    d.segmentGrowth = AtMostOneDay(tuning.scaffoldGrowthRate * tuning.segmentHeight);
    d.removal = AtMostOneDay(tuning.scaffoldRemovalRate * (top - ground));
    int64 rest = total - d.firstPhase - d.removal - static_cast<int64>(d.segmentGrowth) * n;
    if (rest < static_cast<int64>(n))
        rest = n;
    d.segmentFill = static_cast<uint32>(rest / n);
    return d;
}

float VX9ConstructionFraction(float t, uint32 days) {
    if (days == 0)
        return 1.0f;
    return std::min(t / static_cast<float>(days), 1.0f);
}

void VX9ConstructionClock::AddMicroseconds(uint32 us) {
    const uint64 all = static_cast<uint64>(remainderUs) + us;
    const uint64 whole = static_cast<uint64>(ms) + all / 1000;
    ms = static_cast<uint32>(std::min<uint64>(whole, 0xFFFFFFFFu));
    remainderUs = static_cast<uint32>(all % 1000);
}
