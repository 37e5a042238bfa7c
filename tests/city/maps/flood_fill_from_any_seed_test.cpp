// A flood fill fills a region, whichever of its cells it starts from: seeded maps of a few values
// in windows of any place and size, filled from one cell and then, on a fresh copy, from another
// cell that the first fill reached, end the same; and the filled region filled again with another
// value changes exactly the same cells. Starts on the window's first and last rows and columns are
// drawn often, as the fill seeds those rows in their own way.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "city/maps/vx9_map_utilities.h"

namespace anyseed {

using Map = std::vector<std::vector<uint8>>;

int32 ValueAt(int32 x, int32 z, void* context) {
    return (*static_cast<Map*>(context))[size_t(x)][size_t(z)];
}
void SetAt(int32 x, int32 z, int32 value, void* context) {
    (*static_cast<Map*>(context))[size_t(x)][size_t(z)] = uint8(value);
}

struct Window {
    int32 minX, minZ, endX, endZ;
};

Map Filled(Map map, int32 x, int32 z, int32 value, const Window& w) {
    cVX9MapUtilities::FloodFill(x, z, value, w.minX, w.minZ, w.endX, w.endZ, &ValueAt, &map, &SetAt, &map,
                                nullptr, nullptr);
    return map;
}

TEST(FloodFillFromAnySeed, EveryCellOfARegionFillsTheSameRegion) {
    std::mt19937 rng(7108);
    auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(rng); };
    int regionsOfSeveralCells = 0;
    for (int i = 0; i < 400; ++i) {
        const int32 sx = pick(1, 40), sz = pick(1, 40);
        const int32 values = pick(1, 3);
        const int32 wallsIn = pick(2, 8); // about one cell in this many breaks the ground
        Map map(static_cast<size_t>(sx), std::vector<uint8>(static_cast<size_t>(sz)));
        for (auto& row : map)
            for (uint8& v : row)
                v = pick(0, wallsIn - 1) == 0 ? uint8(pick(0, values)) : 0;
        Window w{pick(0, sx - 1), pick(0, sz - 1), 0, 0};
        w.endX = pick(w.minX + 1, sx);
        w.endZ = pick(w.minZ + 1, sz);
        auto place = [&](int32 lo, int32 end) {
            const int32 at = pick(0, 3);
            return at == 0 ? lo : at == 1 ? end - 1 : pick(lo, end - 1);
        };
        const int32 x = place(w.minX, w.endX), z = place(w.minZ, w.endZ);
        const uint8 old = map[size_t(x)][size_t(z)];
        const Map first = Filled(map, x, z, 9, w);

        std::vector<std::pair<int32, int32>> reached;
        for (int32 a = 0; a < sx; ++a)
            for (int32 b = 0; b < sz; ++b)
                if (first[size_t(a)][size_t(b)] != map[size_t(a)][size_t(b)]) {
                    ASSERT_EQ(first[size_t(a)][size_t(b)], 9);
                    ASSERT_EQ(map[size_t(a)][size_t(b)], old)
                        << "case " << i << ": only the start's value is filled";
                    ASSERT_TRUE(a >= w.minX && a < w.endX && b >= w.minZ && b < w.endZ)
                        << "case " << i << ": a cell outside the window at " << a << "," << b;
                    reached.push_back({a, b});
                }
        ASSERT_FALSE(reached.empty()) << "case " << i << ": the start itself is filled";
        ASSERT_EQ(first[size_t(x)][size_t(z)], 9);
        regionsOfSeveralCells += reached.size() > 1 ? 1 : 0;

        // From another cell of the region: the same region.
        const auto [ox, oz] = reached[size_t(pick(0, int32(reached.size()) - 1))];
        ASSERT_EQ(Filled(map, ox, oz, 9, w), first)
            << "case " << i << ": " << sx << "x" << sz << " window " << w.minX << "," << w.minZ << "-"
            << w.endX << "," << w.endZ << ", from " << x << "," << z << " and from " << ox << "," << oz;
        // The region filled again with another value: the same cells change.
        Map again = Filled(first, ox, oz, 5, w);
        for (const auto& [a, b] : reached)
            again[size_t(a)][size_t(b)] = 9;
        ASSERT_EQ(again, first) << "case " << i;
    }
    EXPECT_GT(regionsOfSeveralCells, 300);
}

} // namespace anyseed
