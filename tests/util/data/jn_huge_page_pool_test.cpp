#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "util/data/jn_fast_allocator.h"
#include "util/data/jn_huge_page_pool.h"

namespace {

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Fills a slot with a pattern of its number, so that a slot given out twice shows.
void Mark(void* slot, uint32 bytes, uint32 number) {
    auto* words = static_cast<uint32*>(slot);
    for (uint32 i = 0; i < bytes / 4; ++i)
        words[i] = number * 2654435761u + i;
}
bool Marked(const void* slot, uint32 bytes, uint32 number) {
    const auto* words = static_cast<const uint32*>(slot);
    for (uint32 i = 0; i < bytes / 4; ++i)
        if (words[i] != number * 2654435761u + i)
            return false;
    return true;
}

} // namespace

TEST(HugePagePool, SlotSizes) {
    const struct {
        std::size_t object;
        uint32 slot;
    } cases[] = {
        {0, 16},    {1, 16},    {16, 16},     {17, 32},     {64, 64},
        {65, 80},   // a line more would add nearly all of it again
        {120, 128}, // whole lines: an object of two lines touches two
        {152, 160}, {160, 192}, {4096, 4096}, {4097, 0}, // too large to pool
    };
    for (const auto& c : cases)
        EXPECT_EQ(cJNHugePagePool::SlotBytesFor(c.object), c.slot) << c.object << " bytes";
    cJNHugePagePool none(5000);
    EXPECT_EQ(none.Allocate(), nullptr) << "a pool that pools nothing gives nothing";
    EXPECT_EQ(none.Chunks(), 0u);
}

// Slots over several chunks: each aligned, apart from every other, kept as written while others
// come and go; a slot let go in the middle is the next one given out; when the last goes, only the
// first chunk is kept and slots come from it again.
TEST(HugePagePool, GrowsReusesFreedSlotsAndGivesChunksBackWhenEmpty) {
    cJNHugePagePool pool(1000);
    const uint32 slot = pool.SlotBytes();
    ASSERT_EQ(slot, 1024u);
    const uint32 perChunk = static_cast<uint32>(cJNHugePagePool::kChunkBytes / slot);
    const uint32 count = perChunk * 2 + 7; // into a third chunk
    std::vector<void*> slots;
    for (uint32 i = 0; i < count; ++i) {
        void* p = pool.Allocate();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % 64, 0u) << "a slot of whole lines starts on a line";
        EXPECT_TRUE(pool.Owns(p));
        Mark(p, slot, i);
        slots.push_back(p);
    }
    EXPECT_EQ(pool.Chunks(), 3u);
    EXPECT_EQ(pool.Live(), count);
    std::vector<void*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(Address(sorted[i]) - Address(sorted[i - 1]), slot) << "slots overlap";

    // Out of the middle, then given out again, newest let go first.
    const uint32 middle[] = {5, perChunk + 3, perChunk * 2 + 1};
    for (uint32 i : middle)
        EXPECT_TRUE(pool.FreeIfOwned(slots[i]));
    EXPECT_EQ(pool.Live(), count - 3);
    for (int k = 2; k >= 0; --k) {
        void* again = pool.Allocate();
        EXPECT_EQ(again, slots[middle[k]]) << "a freed slot is reused before a new one is carved";
        Mark(again, slot, middle[k]);
    }
    EXPECT_EQ(pool.Chunks(), 3u) << "reused slots map nothing";
    for (uint32 i = 0; i < count; ++i)
        EXPECT_TRUE(Marked(slots[i], slot, i)) << "slot " << i << " was written through another";

    for (void* p : slots)
        EXPECT_TRUE(pool.FreeIfOwned(p));
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(pool.Chunks(), 1u) << "an empty pool keeps its first chunk only";
    void* first = pool.Allocate();
    EXPECT_EQ(first, sorted.front()) << "carving starts again at the kept chunk";
    EXPECT_TRUE(pool.FreeIfOwned(first));
}

TEST(HugePagePool, LeavesWhatItDoesNotOwnAlone) {
    cJNHugePagePool pool(64), other(64);
    void* mine = pool.Allocate();
    void* theirs = other.Allocate();
    void* heap = std::malloc(64);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_FALSE(pool.FreeIfOwned(nullptr));
    EXPECT_FALSE(pool.FreeIfOwned(heap));
    EXPECT_FALSE(pool.FreeIfOwned(theirs));
    EXPECT_FALSE(pool.Owns(heap));
    EXPECT_EQ(pool.Live(), 1u);
    EXPECT_TRUE(pool.FreeIfOwned(mine));
    EXPECT_TRUE(other.FreeIfOwned(theirs));
    std::free(heap);
}

// Past its last chunk a pool answers null (the class allocators then take the heap); a slot let go
// makes room again.
TEST(HugePagePool, FullPoolAnswersNull) {
    cJNHugePagePool pool(cJNHugePagePool::kMaxObjectBytes, 2);
    const std::size_t capacity = 2 * (cJNHugePagePool::kChunkBytes / pool.SlotBytes());
    std::vector<void*> slots;
    slots.reserve(capacity);
    for (std::size_t i = 0; i < capacity; ++i) {
        void* p = pool.Allocate();
        ASSERT_NE(p, nullptr) << "slot " << i;
        slots.push_back(p);
    }
    EXPECT_EQ(pool.Chunks(), 2u);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_TRUE(pool.FreeIfOwned(slots[capacity / 2]));
    EXPECT_EQ(pool.Allocate(), slots[capacity / 2]);
    for (void* p : slots)
        EXPECT_TRUE(pool.FreeIfOwned(p));
    EXPECT_EQ(pool.Chunks(), 1u);
}

// Many objects of one size made and let go on several threads at once: no slot is given to two,
// and the pool ends empty.
TEST(HugePagePool, SeveralThreads) {
    cJNHugePagePool pool(48);
    const uint32 slot = pool.SlotBytes();
    auto work = [&pool, slot](uint32 seed, std::vector<void*>* kept) {
        std::vector<void*> held;
        for (uint32 i = 0; i < 20000; ++i) {
            void* p = pool.Allocate();
            ASSERT_NE(p, nullptr);
            Mark(p, slot, seed * 100000 + i);
            held.push_back(p);
            if (i % 3 == 2) {
                void* back = held[held.size() / 2];
                held.erase(held.begin() + std::ptrdiff_t(held.size() / 2));
                EXPECT_TRUE(pool.FreeIfOwned(back));
            }
        }
        for (void* p : held)
            kept->push_back(p);
    };
    std::vector<void*> a, b, c;
    std::thread ta(work, 1, &a), tb(work, 2, &b), tc(work, 3, &c);
    ta.join();
    tb.join();
    tc.join();
    std::set<void*> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    all.insert(c.begin(), c.end());
    EXPECT_EQ(all.size(), a.size() + b.size() + c.size()) << "a slot was given to two";
    EXPECT_EQ(pool.Live(), all.size());
    for (void* p : all)
        EXPECT_TRUE(pool.FreeIfOwned(p));
    EXPECT_EQ(pool.Live(), 0u);
}

namespace {

struct Pooled {
    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)
    virtual ~Pooled() = default;
    char payload[100];
    static cJNFastAllocator<Pooled> sAllocator;
};
cJNFastAllocator<Pooled> Pooled::sAllocator;

struct LargerPooled : Pooled {
    char more[200];
};

} // namespace

// A class's objects lie in its pool where pools are in use, a larger derived class's on the heap;
// each goes back where it came from.
TEST(HugePagePool, ClassAllocatorPoolsItsOwnSizeOnly) {
    auto* own = new Pooled;
    auto* larger = new LargerPooled;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(Pooled::sAllocator.Pooled(own), JNHugePagePoolsInUse());
    EXPECT_FALSE(Pooled::sAllocator.Pooled(larger));
    std::memset(own->payload, 1, sizeof own->payload);
    std::memset(larger->more, 2, sizeof larger->more);
    delete own;
    delete static_cast<Pooled*>(larger);

    tJNFastAllocationFailures = 1;
    EXPECT_EQ(new Pooled, nullptr) << "an asked-for failure comes before the pool";
    EXPECT_EQ(tJNFastAllocationFailures, 0u);
}
