// The records of the packed-file benches: 100,000 of mixed sizes, many small (16 to 255 bytes) and a
// tail of large ones (up to 16 KiB), the same every run, so that reads and writes time the same file.
#pragma once

#include <random>
#include <vector>

#include "ground/types.h"

namespace packedbench {

constexpr uint32 kRecords = 100000;

inline const std::vector<uint32>& Sizes() {
    static const std::vector<uint32> sizes = [] {
        std::mt19937 random(12345);
        std::vector<uint32> out(kRecords);
        for (uint32& size : out) {
            const uint32 pick = random() % 100;
            size = pick < 70   ? 16 + random() % 240
                   : pick < 95 ? 256 + random() % 3840
                               : 4096 + random() % 12288;
        }
        return out;
    }();
    return sizes;
}

inline uint64 TotalBytes() {
    uint64 total = 0;
    for (uint32 size : Sizes())
        total += size;
    return total;
}

} // namespace packedbench
