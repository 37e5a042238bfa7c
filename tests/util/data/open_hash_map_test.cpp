#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "util/data/open_hash_map.h"

namespace {

struct Key3 {
    uint32 a, b, c;
    bool operator==(const Key3& o) const { return a == o.a && b == o.b && c == o.c; }
    bool operator<(const Key3& o) const { return std::tie(a, b, c) < std::tie(o.a, o.b, o.c); }
};

// Few distinct hashes: long runs of probing, runs that wrap around the end of the index, and
// 32-bit hash tags that match for keys that differ.
struct CrowdedHash {
    std::size_t operator()(const Key3& k) const { return (k.a * 7u + k.c) % 5u; }
};
struct FairHash {
    std::size_t operator()(const Key3& k) const {
        return (uint64(k.a) * 0x9E3779B97F4A7C15ull) ^ (uint64(k.b) << 21) ^
               (uint64(k.c) * 0xC2B2AE3D27D4EB4Full);
    }
};

// Random inserts, erases, finds and clears checked step by step against std::map.
template <typename tHash> void CheckAgainstModel(uint32 keyRange, int steps, uint32 seed) {
    cJNOpenHashMap<Key3, uint64, tHash> map;
    std::map<Key3, uint64> model;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32> pick(0, keyRange - 1), what(0, 99);
    for (int step = 0; step < steps; ++step) {
        const uint32 n = pick(rng);
        const Key3 key{n % 7, n / 7, n * 2654435761u};
        const uint32 op = what(rng);
        if (op < 45) {
            const auto [value, added] = map.insert(key, uint64(step));
            const auto [it, modelAdded] = model.emplace(key, uint64(step));
            ASSERT_EQ(added, modelAdded) << "step " << step;
            ASSERT_EQ(*value, it->second) << "an existing entry keeps its value";
        } else if (op < 80) {
            ASSERT_EQ(map.erase(key), model.erase(key) == 1) << "step " << step;
        } else if (op < 99) {
            const uint64* found = map.find(key);
            const auto it = model.find(key);
            ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step;
            if (found) {
                ASSERT_EQ(*found, it->second);
                *map.find(key) += 1; // values change in place
                ++it->second;
            }
        } else {
            map.clear();
            model.clear();
        }
        ASSERT_EQ(map.size(), model.size());
    }
    // Every entry once, with its value.
    std::vector<std::pair<Key3, uint64>> seen;
    map.ForEach([&](const Key3& k, uint64& v) { seen.emplace_back(k, v); });
    std::sort(seen.begin(), seen.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    ASSERT_EQ(seen.size(), model.size());
    auto it = model.begin();
    for (const auto& [k, v] : seen) {
        EXPECT_TRUE(k == it->first);
        EXPECT_EQ(v, it->second);
        ++it;
    }
}

} // namespace

TEST(OpenHashMap, AgreesWithAnOrderedMapThroughGrowthErasesAndCollisions) {
    CheckAgainstModel<FairHash>(5000, 60000, 1);
    CheckAgainstModel<CrowdedHash>(300, 20000, 2);
    CheckAgainstModel<FairHash>(40, 5000, 3); // a small map that fills and empties often
}

TEST(OpenHashMap, CandidateValuesAreOfferedBeforeTheKeyIsConfirmed) {
    cJNOpenHashMap<Key3, int, CrowdedHash> map;
    for (uint32 i = 0; i < 20; ++i)
        map.insert(Key3{i, 0, 0}, int(i));
    // Keys 0, 5, 10 and 15 share a hash: asking for 15 offers the values of the ones before it.
    std::vector<int> offered;
    const int* found = map.find(Key3{15, 0, 0}, [&](int v) { offered.push_back(v); });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, 15);
    EXPECT_EQ(offered.back(), 15);
    EXPECT_GE(offered.size(), 2u);
    for (int v : offered)
        EXPECT_EQ(v % 5, 0) << "only values whose hash matches";
    EXPECT_EQ(map.find(Key3{99, 0, 0}), nullptr);
    const cJNOpenHashMap<Key3, int, CrowdedHash> empty;
    EXPECT_EQ(empty.find(Key3{1, 2, 3}), nullptr);
    EXPECT_FALSE(empty.contains(Key3{1, 2, 3}));
}
