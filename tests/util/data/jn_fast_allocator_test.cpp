#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <thread>
#include <vector>

#include "util/data/jn_fast_allocator.h"
#include "util/data/jn_fast_allocator_thread_safe.h"

namespace {

class Resource {
public:
    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)
    virtual ~Resource() = default;
    char payload[64];
    static cJNFastAllocator<Resource> sAllocator;
};
cJNFastAllocator<Resource> Resource::sAllocator;

// A larger class that inherits the base's operators.
class BigResource : public Resource {
public:
    char more[400];
};

// An allocator whose heap is exhausted.
struct ExhaustedAllocator {
    void* Allocate(std::size_t) noexcept { return nullptr; }
    void Free(void*) noexcept {}
};
ExhaustedAllocator gExhausted;

struct Unbuildable {
    JN_FAST_ALLOCATOR_OPERATORS(gExhausted)
    Unbuildable() { ++sConstructed; }
    static inline int sConstructed = 0;
};

} // namespace

static_assert(noexcept(Resource::operator new(1)), "an operator new that can return null must be noexcept");

TEST(FastAllocator, ClassOperatorNewServesTheStoredSizeAndLargerDerivedClasses) {
    EXPECT_EQ(Resource::sAllocator.ElementSize(), sizeof(Resource));

    // From the class's pool where pools are in use (a slot of the class's size), else the heap.
    void* small = Resource::operator new(8);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Resource::sAllocator.Pooled(small), JNHugePagePoolsInUse());
    EXPECT_GE(Resource::sAllocator.Pooled(small) ? cJNHugePagePool::SlotBytesFor(sizeof(Resource))
                                                 : malloc_usable_size(small),
              sizeof(Resource))
        << "the stored size even when asked for less";
    Resource::operator delete(small);
    Resource::operator delete(nullptr);

    // A derived class larger than the stored size gets a block that holds it (ASan reports the
    // writes otherwise).
    auto* big = new BigResource;
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(Resource::sAllocator.Pooled(big));
    EXPECT_GE(malloc_usable_size(big), sizeof(BigResource));
    std::memset(big->more, 0xAB, sizeof big->more);
    delete static_cast<Resource*>(big);
}

TEST(FastAllocator, ExhaustedHeapYieldsNullWithoutConstructing) {
    Unbuildable* p = new Unbuildable;
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Unbuildable::sConstructed, 0);
}

// The failures tests ask for come in the asking thread's next requests, as many as asked for.
TEST(FastAllocator, AskedForFailuresComeInThisThreadsNextRequestsOnly) {
    tJNFastAllocationFailures = 2;
    void* other = nullptr;
    std::thread([&other] { other = Resource::operator new(sizeof(Resource)); }).join();
    EXPECT_NE(other, nullptr) << "another thread's request is served";
    Resource::operator delete(other);
    EXPECT_EQ(new Resource, nullptr);
    EXPECT_EQ(cJNFastFixedAllocator(16).Allocate(16), nullptr);
    EXPECT_EQ(tJNFastAllocationFailures, 0u);
    Resource* served = new Resource;
    EXPECT_NE(served, nullptr);
    delete served;
}

TEST(FastAllocator, FixedAndGeneralAllocators) {
    EXPECT_EQ(cJNFastFixedAllocator().BlockSize(), 0u);
    cJNFastFixedAllocator fixed(48);
    void* p = fixed.Allocate(4);
    EXPECT_GE(malloc_usable_size(p), 48u);
    fixed.Free(p);

    cJNFastAllocatorGeneral general;
    const uint32 sizes[] = {8, 16, 32, 64, 128, 256, 512, 1024, 2048};
    for (uint32 i = 0; i < cJNFastAllocatorGeneral::kSizeClassCount; ++i)
        EXPECT_EQ(general.SizeClass(i).BlockSize(), sizes[i]);
    void* q = general.Allocate(3000);
    EXPECT_GE(malloc_usable_size(q), 3000u);
    general.Free(q);

    cJNFastFixedAllocator2<52> grid;
    cIKWFastFixedAllocator2& asInterface = grid;
    void* cell = asInterface.New();
    ASSERT_NE(cell, nullptr);
    EXPECT_GE(malloc_usable_size(cell), 52u);
    std::memset(cell, 0, 52);
    asInterface.Delete(cell);
}

TEST(FastAllocator, ThreadSafeGeneralAllocatorAcrossThreads) {
    cJNFastAllocatorGeneralThreadSafe allocator;
    EXPECT_EQ(allocator.SizeClass(8).BlockSize(), 2048u);
    auto work = [&allocator](int seed) {
        std::vector<void*> blocks;
        for (int i = 0; i < 500; ++i) {
            const std::size_t size = 1 + (i * 37 + seed) % 700;
            void* p = allocator.Allocate(size);
            ASSERT_NE(p, nullptr);
            std::memset(p, seed, size);
            blocks.push_back(p);
        }
        for (void* p : blocks)
            allocator.Free(p);
    };
    std::thread a(work, 1), b(work, 2), c(work, 3);
    a.join();
    b.join();
    c.join();
    allocator.Free(nullptr);
}
