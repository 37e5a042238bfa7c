// The dirty-rectangle queue's merge rules and the depth keys and sorting of the model passes.
#include <gtest/gtest.h>

#include <algorithm>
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
