#include "occupants/developer/prop_allocation.h"

#include <cmath>

uint32 VX9PropTarget(float occupancySum, uint32 countedLots, int32 slotTotal) {
    if (countedLots == 0 || slotTotal <= 0)
        return 0;
    const float target =
        std::floor(occupancySum / static_cast<float>(countedLots) * static_cast<float>(slotTotal));
    if (!(target > 0.0f))
        return 0;
    // Occupancy is a fraction of a full lot; a value past full cannot ask for more than there are
    // slots times that value, and a value that does not fit is held at the largest count.
    return target >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32>(target);
}

std::vector<uint32> VX9AllocateProps(uint32 target, const std::vector<uint32>& shares) {
    const std::size_t n = shares.size();
    std::vector<uint32> allocation(n, 0);
    uint64 sum = 0;
    for (uint32 share : shares)
        sum += share;
    if (sum == 0)
        return allocation;
    const uint64 q0 = target / sum;
    uint64 rest = target % sum;
    std::vector<uint64> remaining(shares.begin(), shares.end());
    for (std::size_t i = 0; i < n; ++i) {
        const uint64 units = q0 * shares[i];
        allocation[i] = units > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32>(units);
    }
    // rest < sum, so the remaining shares always cover it.
    std::size_t i = n > 1 ? 1 : 0;
    while (rest > 0) {
        if (remaining[i] > 0) {
            ++allocation[i];
            --remaining[i];
            --rest;
        }
        i = (i + 1) % n;
    }
    return allocation;
}
