// A saved record damaged at random past its version words: a few bytes changed, and now and then
// the record cut short. Round 0 leaves it whole.
#pragma once

#include <random>
#include <vector>

#include "ground/types.h"

namespace occtest {

inline std::vector<uint8> DamagedRecord(const std::vector<uint8>& good, int round, std::mt19937& rng) {
    std::vector<uint8> bytes = good;
    if (round == 0 || bytes.size() <= 4)
        return bytes;
    for (int n = 1 + int(rng() % 4); n > 0; --n)
        bytes[4 + rng() % (bytes.size() - 4)] = static_cast<uint8>(rng());
    if (rng() % 8 == 0)
        bytes.resize(rng() % bytes.size());
    return bytes;
}

} // namespace occtest
