// Allocators that frequently created classes name in their class-level operator new and delete.
//
// The allocator of one class (cJNFastAllocator<T>) keeps its objects in a pool of huge pages
// (jn_huge_page_pool.h): the classes that name one are made by the hundred thousand in a large city
// and reached at random. A request the pool cannot serve (one larger than the class, a derived
// class, or with the pool full) goes to the C heap, as every request does under the address
// sanitizer and Valgrind. The other allocators hand every request to the C heap; they carry the
// block sizes and size classes of a pooling scheme so that one could be put behind them without
// touching their users. Every block any of them returns is at least as large as both the stored
// size and the size asked for, so a derived class larger than the one an allocator was made for
// still fits.
//
// A class opts in with JN_FAST_ALLOCATOR_OPERATORS(allocator) in its body. The operators are
// noexcept: when the heap is exhausted operator new returns null and the new-expression yields null
// without running the constructor, so callers that build objects this way test the pointer. Tests
// reach those paths through tJNFastAllocationFailures.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "ground/types.h"
#include "util/data/jn_huge_page_pool.h"

// How many of the calling thread's next requests fail as on an exhausted heap: a seam for tests,
// always 0 in the game.
inline thread_local uint32 tJNFastAllocationFailures = 0;

// Whether the calling thread's next request is to fail (counted off when so).
inline bool JNFastAllocationFails() noexcept {
    if (tJNFastAllocationFailures == 0)
        return false;
    --tJNFastAllocationFailures;
    return true;
}

// A heap block of at least `size` and at least `minimum` bytes (never a zero-byte request).
inline void* JNFastAllocate(std::size_t size, std::size_t minimum) noexcept {
    if (JNFastAllocationFails())
        return nullptr;
    std::size_t n = size < minimum ? minimum : size;
    return std::malloc(n != 0 ? n : 1);
}

inline void JNFastFree(void* p) noexcept {
    std::free(p);
}

// Declares class-level operator new and delete that go through `allocator` (an object with
// Allocate(size) and Free(p)).
#define JN_FAST_ALLOCATOR_OPERATORS(allocator)                                                               \
    static void* operator new(std::size_t size) noexcept {                                                   \
        return (allocator).Allocate(size);                                                                   \
    }                                                                                                        \
    static void operator delete(void* p) noexcept {                                                          \
        (allocator).Free(p);                                                                                 \
    }

// The allocator of one class T; its element size is sizeof(T). Constant-initialised, so it works
// even for objects created by other units' static initialisation.
template <class T> class cJNFastAllocator {
public:
    constexpr cJNFastAllocator() noexcept : mElementSize(static_cast<uint32>(sizeof(T))), mPool(sizeof(T)) {}
    cJNFastAllocator(const cJNFastAllocator&) = delete;
    cJNFastAllocator& operator=(const cJNFastAllocator&) = delete;

    uint32 ElementSize() const { return mElementSize; }
    // A block of the element size, or larger when `size` is larger (a derived class).
    void* Allocate(std::size_t size) noexcept {
        if (JNFastAllocationFails())
            return nullptr;
        if (size <= mPool.SlotBytes() && JNHugePagePoolsInUse())
            if (void* slot = mPool.Allocate())
                return slot;
        return JNFastAllocate(size, mElementSize);
    }
    void Free(void* p) noexcept {
        if (p && !mPool.FreeIfOwned(p))
            JNFastFree(p);
    }
    // Whether `p` lies in the allocator's pool (else it came from the C heap).
    bool Pooled(const void* p) const noexcept { return mPool.Owns(p); }

private:
    uint32 mElementSize;
    cJNHugePagePool mPool;
};

// Blocks of one size; 0 when default-constructed.
class cJNFastFixedAllocator {
public:
    constexpr cJNFastFixedAllocator() noexcept : mBlockSize(0) {}
    constexpr explicit cJNFastFixedAllocator(uint32 blockSize) noexcept : mBlockSize(blockSize) {}

    uint32 BlockSize() const { return mBlockSize; }
    void* Allocate(std::size_t size) noexcept { return JNFastAllocate(size, mBlockSize); }
    void Free(void* p) noexcept { JNFastFree(p); }

private:
    uint32 mBlockSize;
};

// Blocks of any size, with the size classes 8, 16, … 2,048 bytes.
class cJNFastAllocatorGeneral {
public:
    static constexpr uint32 kSizeClassCount = 9;

    constexpr cJNFastAllocatorGeneral() noexcept
        : mSizeClasses{cJNFastFixedAllocator(8),   cJNFastFixedAllocator(16),   cJNFastFixedAllocator(32),
                       cJNFastFixedAllocator(64),  cJNFastFixedAllocator(128),  cJNFastFixedAllocator(256),
                       cJNFastFixedAllocator(512), cJNFastFixedAllocator(1024), cJNFastFixedAllocator(2048)} {
    }
    cJNFastAllocatorGeneral(const cJNFastAllocatorGeneral&) = delete;
    cJNFastAllocatorGeneral& operator=(const cJNFastAllocatorGeneral&) = delete;

    const cJNFastFixedAllocator& SizeClass(uint32 i) const { return mSizeClasses[i]; }
    void* Allocate(std::size_t size) noexcept { return JNFastAllocate(size, 0); }
    void Free(void* p) noexcept { JNFastFree(p); }

private:
    cJNFastFixedAllocator mSizeClasses[kSizeClassCount];
};

// Blocks of one size behind an interface, for code that is handed an allocator.
class cIKWFastFixedAllocator2 {
public:
    // A block of the allocator's size, or null when the heap is exhausted.
    virtual void* New() = 0;
    virtual void Delete(void* p) = 0;

protected:
    ~cIKWFastFixedAllocator2() = default;
};

template <uint32 BlockSize> class cJNFastFixedAllocator2 : public cIKWFastFixedAllocator2 {
public:
    void* New() override { return JNFastAllocate(BlockSize, 0); }
    void Delete(void* p) override { JNFastFree(p); }
};
