// The simulator tuning exemplar (0x6534284A, 0xE7E2C2DB, 0xE9590E52): the values the scheduler and
// the 24-hour clock take from it at start-up. Each value is present only when the exemplar and its
// property exist with the right form.
#pragma once

#include <optional>
#include <vector>

#include "ground/types.h"

struct cVX9SimulatorTuning {
    bool found = false;
    // Real milliseconds per simulated day at speeds 0, 1 and 2 (exactly three values).
    std::optional<std::vector<uint32>> dayLengths;
    std::optional<std::vector<float>> timeDilation;
    std::optional<float> clockMagnification;
    std::optional<uint32> nightStartHour;
    std::optional<uint32> nightEndHour;
};

// From the resource manager (QP::spRM); nothing found when there is none.
cVX9SimulatorTuning VX9ReadSimulatorTuning();
