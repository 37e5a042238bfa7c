// The dirty-rectangle queue's merge rules and the depth keys and sorting of the model passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "render/renderer/vx9_dirty_rectangle_queue.h"
#include "render/renderer/vx9_model_sort.h"

TEST(DirtyRectangleQueue, MergeRules) {
    struct Case {
        const char* what;
        int32 firstLayer;
        cJNRect first;
        int32 secondLayer;
        cJNRect second;
        size_t count;
        int32 layer0;
        cJNRect rect0;
    };
    const Case cases[] = {
        // Regions that overlap well merge into their union, as layer 6.
        {"overlapping regions", 3, {0, 0, 100, 100}, 3, {50, 0, 150, 100}, 1, 6, {0, 0, 150, 100}},
        // Close regions merge while the waste stays under 2500 pixels.
        {"near regions", 3, {0, 0, 40, 40}, 3, {45, 0, 85, 40}, 1, 6, {0, 0, 85, 40}},
        {"far regions", 3, {0, 0, 40, 40}, 3, {200, 200, 240, 240}, 2, 3, {0, 0, 40, 40}},
        // Two models are penalised by the smaller area: being close is not enough.
        {"nearby models", 0, {0, 0, 50, 50}, 0, {55, 0, 105, 50}, 2, 0, {0, 0, 50, 50}},
        {"nested models", 0, {0, 0, 100, 100}, 0, {10, 10, 20, 20}, 1, 6, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        VX9DirtyRectangleQueue q;
        q.Add(c.firstLayer, c.first, nullptr, 0, 10);
        q.Add(c.secondLayer, c.second, nullptr, 0, 10);
        ASSERT_EQ(q.Count(), c.count) << c.what;
        EXPECT_EQ(q.Items()[0].layer, c.layer0) << c.what;
        EXPECT_EQ(q.Items()[0].rect, c.rect0) << c.what;
    }
}

TEST(DirtyRectangleQueue, TheSeventeenthAlwaysMerges) {
    VX9DirtyRectangleQueue q;
    for (int i = 0; i < 16; ++i)
        q.Add(3, cJNRect(i * 300, 0, i * 300 + 10, 10), nullptr, 0, 0);
    ASSERT_EQ(q.Count(), 16u);
    q.Add(3, cJNRect(5000, 5000, 5010, 5010), nullptr, 0, 0);
    EXPECT_EQ(q.Count(), 16u);
}

// Sequences of rectangles and the queue read back after them: a union that grows over another
// rectangle merges again, ties go to the first rectangle queued, and the total is the area the
// queue holds.
TEST(DirtyRectangleQueue, MergedUnionsMergeAgainAndTheQueueReadsBack) {
    struct Add {
        int32 layer;
        cJNRect rect;
    };
    struct Case {
        const char* what;
        std::vector<Add> adds;
        std::vector<VX9DirtyRectangle> queue; // layer and rectangle of each item, in order
        int64 total;
    };
    std::vector<Add> sixteenApart;
    for (int32 i = 0; i < 16; ++i)
        sixteenApart.push_back({3, cJNRect(i * 300, 0, i * 300 + 10, 10)});
    std::vector<VX9DirtyRectangle> fifteenLeft;
    for (int32 i = 0; i < 16; ++i)
        if (i != 5)
            fifteenLeft.push_back({3, cJNRect(i * 300, 0, i * 300 + 10, 10), nullptr});
    auto with = [](std::vector<Add> adds, Add last) {
        adds.push_back(last);
        return adds;
    };
    auto withItem = [](std::vector<VX9DirtyRectangle> items, VX9DirtyRectangle last) {
        items.push_back(last);
        return items;
    };
    const Case cases[] = {
        // The middle one joins the first (a tie with the third, the first wins); the union then
        // touches the third and takes it too: one region of 40,000 pixels.
        {"three in a row, the middle last",
         {{3, {0, 0, 100, 100}}, {3, {300, 0, 400, 100}}, {3, {100, 0, 300, 100}}},
         {{6, {0, 0, 400, 100}, nullptr}},
         40000},
        {"three in a row, in order",
         {{3, {0, 0, 100, 100}}, {3, {100, 0, 200, 100}}, {3, {200, 0, 300, 100}}},
         {{6, {0, 0, 300, 100}, nullptr}},
         30000},
        // Equal scores against both: the first takes it, and the grown union, added again at the
        // end, wastes too much to take the second.
        {"a tie goes to the first",
         {{3, {0, 0, 40, 40}}, {3, {80, 80, 120, 120}}, {3, {20, 20, 100, 100}}},
         {{3, {80, 80, 120, 120}, nullptr}, {6, {0, 0, 100, 100}, nullptr}},
         1600 + 10000},
        // Two models side by side stay apart; a region over both joins the first, and the union
        // then covers the second, which becomes the region (no model is drawn for it).
        {"a region over two models",
         {{0, {0, 0, 50, 50}}, {0, {55, 0, 105, 50}}, {3, {0, 0, 105, 50}}},
         {{6, {0, 0, 105, 50}, nullptr}},
         5250},
        // With sixteen queued, a rectangle far from all of them still merges, into its best partner.
        {"the seventeenth always merges",
         with(sixteenApart, {3, {1500, 500, 1510, 510}}),
         withItem(fifteenLeft, {6, {1500, 0, 1510, 510}, nullptr}),
         15 * 100 + 5100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VX9DirtyRectangleQueue q;
        for (const Add& a : c.adds)
            q.Add(a.layer, a.rect, nullptr, 0, 10);
        ASSERT_EQ(q.Count(), c.queue.size());
        for (size_t i = 0; i < c.queue.size(); ++i) {
            EXPECT_EQ(q.Items()[i].layer, c.queue[i].layer) << i;
            EXPECT_EQ(q.Items()[i].rect, c.queue[i].rect) << i;
        }
        EXPECT_EQ(q.TotalArea(), c.total);
    }
    // Fifteen queued: the same far rectangle is queued apart.
    VX9DirtyRectangleQueue q;
    for (size_t i = 0; i < 15; ++i)
        q.Add(3, sixteenApart[i].rect, nullptr, 0, 10);
    q.Add(3, cJNRect(1500, 500, 1510, 510), nullptr, 0, 10);
    EXPECT_EQ(q.Count(), 16u);
}

TEST(DirtyRectangleQueue, AgeUrgencyAndAreaLimit) {
    VX9DirtyRectangleQueue q;
    q.Add(3, cJNRect(0, 0, 10, 10), nullptr, 0, 100);
    EXPECT_EQ(q.FirstDirtyFrame(), 100);
    q.Add(3, cJNRect(500, 500, 510, 510), nullptr, 8, 101);
    EXPECT_EQ(q.FirstDirtyFrame(), 92); // urgency 8 makes the queue due at once
    EXPECT_EQ(q.TotalArea(), 200);

    VX9DirtyRectangleQueue limited;
    limited.SetAreaLimit(1000);
    EXPECT_EQ(limited.Add(3, cJNRect(0, 0, 20, 20), nullptr, 0, 0), VX9DirtyRectangleQueue::kAppended);
    EXPECT_EQ(limited.Add(3, cJNRect(300, 300, 330, 330), nullptr, 0, 0), VX9DirtyRectangleQueue::kOverflow);
}

TEST(ModelSort, DepthKeysAndOrder) {
    // Depth grows along +z here.
    VX9ViewportZProjection z;
    z.c = 0.001f;
    z.d = 0.5f;
    const float nearMin[3] = {0, 0, 0}, nearMax[3] = {10, 10, 10};
    const float farMin[3] = {0, 0, 100}, farMax[3] = {10, 10, 110};
    const uint32 nearKey = VX9DepthKey(z, nearMin, nearMax);
    const uint32 farKey = VX9DepthKey(z, farMin, farMax);
    // The corner with the largest depth: 0.5 + 0.001 x 10, scaled by 65535.
    EXPECT_EQ(nearKey, 33423u);
    EXPECT_GT(farKey, nearKey);
    // The texture's halves go to the upper half and dominate the order.
    EXPECT_EQ(VX9TextureDepthKey(5, 0x00030002), 5u + (0x00030002u << 16) + 0x00030000u);

    // Short lists and long ones (the radix sort), with runs of equal keys and keys above 2^31.
    for (size_t count : {size_t(7), size_t(5000)}) {
        std::vector<cVX9ModelSortElement> items, scratch;
        uint32 seed = 12345;
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            items.push_back({nullptr, i % 3 == 0 ? 77u : seed});
        }
        items.push_back({nullptr, 0xFFFFFFF0u});
        std::vector<uint32> expected;
        for (const auto& item : items)
            expected.push_back(item.key);
        std::sort(expected.begin(), expected.end());
        VX9SortModelsBackToFront(items, scratch);
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(items[i].key, expected[i]) << count << " " << i;
        VX9SortModelsFrontToBack(items, scratch);
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(items[i].key, expected[expected.size() - 1 - i]) << count << " " << i;
    }
}

// The key of a box of no size at depth d is d x 65535 rounded to nearest, ties to even, whatever
// path the rounding takes: halves, values either side of 2^51, the float range's ends and NaN.
TEST(ModelSort, DepthKeysRoundLikeTheLibrary) {
    auto reference = [](float d) -> uint32 {
        const double scaled = std::nearbyint(double(d) * 65535.0);
        if (!(std::fabs(scaled) < 9.0e18))
            return 0;
        return static_cast<uint32>(static_cast<int64>(scaled));
    };
    auto key = [](float d) {
        VX9ViewportZProjection z;
        z.d = d;
        const float corner[3] = {0, 0, 0};
        return VX9DepthKey(z, corner, corner);
    };
    const float table[] = {0.0f,        -0.0f,       0.25f,        0.5f,         1.5f,        2.5f,
                           -0.5f,       -1.5f,       -2.5f,        1000000.5f,   4194303.5f,  -4194303.5f,
                           1.0f,        0.999999f,   34359738368.0f, 68719476736.0f, -34359738368.0f,
                           1.0e30f,     -1.0e30f,    3.4028235e38f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min()};
    EXPECT_EQ(key(0.5f), 32768u);  // 32767.5 goes to the even neighbour
    EXPECT_EQ(key(1.5f), 98302u);  // 98302.5 likewise, downwards
    EXPECT_EQ(key(-0.5f), uint32(-32768));
    for (float d : table)
        EXPECT_EQ(key(d), reference(d)) << d;
    // Every exponent, with random mantissas and signs.
    uint32 seed = 2463534242u;
    for (int i = 0; i < 200000; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        float d;
        std::memcpy(&d, &seed, sizeof d);
        ASSERT_EQ(key(d), reference(d)) << std::hexfloat << d;
    }
}

// Equal keys keep the order they came in, in both directions, whether the keys differ in every
// digit of the radix sort or share some (a view's depths share their upper bits).
TEST(ModelSort, EqualKeysKeepTheirOrder) {
    struct Case {
        const char* name;
        uint32 mask, base;
    };
    const Case cases[] = {{"all digits", 0xFFFFFFFFu, 0}, {"low 16 bits", 0xFFFFu, 0},
                          {"upper digit only", 0xFFC00000u, 0x1234u}, {"one key", 0, 0xABCDEF01u},
                          {"middle digit only", 0x3FF800u, 7}};
    for (const Case& c : cases) {
        std::vector<cVX9ModelSortElement> items, scratch;
        std::vector<std::pair<uint32, uintptr_t>> ascending;
        uint32 seed = 99;
        for (uintptr_t i = 1; i <= 3000; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Few distinct values, so that long runs of equal keys form.
            const uint32 k = c.base | ((seed >> 7) % 13 * 0x9E3779B9u & c.mask);
            items.push_back({reinterpret_cast<cIY3DModelInstance*>(i * 16), k});
            ascending.push_back({k, i * 16});
        }
        std::vector<std::pair<uint32, uintptr_t>> descending = ascending;
        std::stable_sort(ascending.begin(), ascending.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::stable_sort(descending.begin(), descending.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<cVX9ModelSortElement> copy = items;
        VX9SortModelsBackToFront(items, scratch);
        VX9SortModelsFrontToBack(copy, scratch);
        for (size_t i = 0; i < items.size(); ++i) {
            ASSERT_EQ(items[i].key, ascending[i].first) << c.name << " " << i;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(items[i].model), ascending[i].second) << c.name << " " << i;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(copy[i].model), descending[i].second) << c.name << " " << i;
        }
    }
}
