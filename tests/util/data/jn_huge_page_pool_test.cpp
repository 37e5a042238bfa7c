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
    const uint32 count = perChunk * 3; // three chunks, full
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

    // Out of the middle, then given out again, lowest address first.
    const uint32 middle[] = {5, perChunk + 3, perChunk * 2 + 1};
    for (uint32 i : middle)
        EXPECT_TRUE(pool.FreeIfOwned(slots[i]));
    EXPECT_EQ(pool.Live(), count - 3);
    std::vector<uint32> byAddress(std::begin(middle), std::end(middle));
    std::sort(byAddress.begin(), byAddress.end(), [&](uint32 a, uint32 b) { return slots[a] < slots[b]; });
    for (uint32 i : byAddress) {
        void* again = pool.Allocate();
        EXPECT_EQ(again, slots[i]) << "a freed slot is reused before a new one is carved";
        Mark(again, slot, i);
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

// Objects let go in any order while one lives on (the pool never empties) come back in address
// order, lowest first: a city loaded after a long play makes its objects one after another in
// memory. A slot let go twice, or an address past a chunk's last slot, changes nothing.
TEST(HugePagePool, SlotsComeBackInAddressOrderWhateverOrderTheyWentIn) {
    cJNHugePagePool pool(48);
    const uint32 slot = pool.SlotBytes();
    const uint32 perChunk = static_cast<uint32>(cJNHugePagePool::kChunkBytes / slot);
    void* survivor = pool.Allocate();
    ASSERT_NE(survivor, nullptr);
    const uint32 count = 2 * perChunk - 1; // with the survivor, two chunks full
    std::vector<void*> slots;
    for (uint32 i = 0; i < count; ++i) {
        slots.push_back(pool.Allocate());
        ASSERT_NE(slots.back(), nullptr);
    }
    // Let go in a shuffled order (a fixed one, as a long play leaves it).
    std::vector<void*> order = slots;
    for (std::size_t i = order.size() - 1; i > 0; --i)
        std::swap(order[i], order[(i * 2654435761u + 12345) % (i + 1)]);
    for (void* p : order)
        ASSERT_TRUE(pool.FreeIfOwned(p));
    EXPECT_EQ(pool.Live(), 1u);
    EXPECT_EQ(pool.Chunks(), 2u) << "the pool kept its chunks while an object lives";

    EXPECT_TRUE(pool.FreeIfOwned(slots[7])) << "a slot let go twice is still the pool's";
    const uintptr_t chunk = Address(slots[0]) & ~uintptr_t(cJNHugePagePool::kChunkBytes - 1);
    void* pastLast = reinterpret_cast<void*>(chunk + uintptr_t(perChunk) * slot);
    if (uintptr_t(perChunk) * slot < cJNHugePagePool::kChunkBytes)
        EXPECT_TRUE(pool.FreeIfOwned(pastLast));
    EXPECT_EQ(pool.Live(), 1u);

    std::vector<void*> sorted = slots;
    sorted.push_back(survivor);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::find(sorted.begin(), sorted.end(), survivor));
    for (uint32 i = 0; i < count; ++i) {
        void* again = pool.Allocate();
        ASSERT_EQ(again, sorted[i]) << "slot " << i << " out of address order";
        Mark(again, slot, i);
    }
    EXPECT_EQ(pool.Chunks(), 2u);
    void* fresh = pool.Allocate(); // every slot of both chunks taken: a third chunk
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(pool.Chunks(), 3u);
    for (uint32 i = 0; i < count; ++i)
        EXPECT_TRUE(Marked(sorted[i], slot, i)) << "slot " << i << " was written through another";
    for (void* p : sorted)
        EXPECT_TRUE(pool.FreeIfOwned(p));
    EXPECT_TRUE(pool.FreeIfOwned(fresh));
    EXPECT_TRUE(pool.FreeIfOwned(survivor));
    EXPECT_EQ(pool.Live(), 0u);
    EXPECT_EQ(pool.Chunks(), 1u);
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
