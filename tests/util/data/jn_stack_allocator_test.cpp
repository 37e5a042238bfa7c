#include <gtest/gtest.h>

#include "util/data/jn_stack_allocator.h"

namespace {
struct ModelInstance;
}

TEST(StackAllocator, InlineBelowNHeapFromN) {
    using Buffer = cJNStackAllocator<ModelInstance*, 8, 1>;
    {
        Buffer seven(7);
        EXPECT_FALSE(seven.OnHeap());
        const auto* self = reinterpret_cast<const char*>(&seven);
        const auto* data = reinterpret_cast<const char*>(seven.Data());
        EXPECT_TRUE(data >= self && data < self + sizeof seven) << "seven elements live in the object";
        for (uint32 i = 0; i < 7; ++i)
            seven[i] = nullptr;
    }
    {
        // Eight go to the heap; writing all of them and destroying the buffer must neither overflow
        // nor leak (ASan and LeakSanitizer check both).
        Buffer eight(8);
        EXPECT_TRUE(eight.OnHeap());
        EXPECT_EQ(eight.Count(), 8u);
        for (uint32 i = 0; i < 8; ++i)
            eight[i] = nullptr;
    }
}

TEST(StackAllocator, CountUnsetUntilGivenAndResettable) {
    cJNStackAllocator<uint32, 64, 1> buffer;
    EXPECT_EQ(buffer.Count(), 0xFFFFFFFFu);
    EXPECT_FALSE(buffer.OnHeap());
    buffer.SetCount(100);
    EXPECT_TRUE(buffer.OnHeap());
    for (uint32 i = 0; i < 100; ++i)
        buffer[i] = i;
    EXPECT_EQ(buffer[99], 99u);
    buffer.SetCount(10); // the heap array is freed, not leaked
    EXPECT_FALSE(buffer.OnHeap());
    EXPECT_EQ(buffer.Count(), 10u);
}
