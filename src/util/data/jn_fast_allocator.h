// Allocators that frequently created classes name in their class-level operator new and delete.
//
// All of them hand every request to the C heap; they carry the element sizes and size classes of
// a pooling scheme so that one could be put behind them without touching their users. Every block
// they return is at least as large as both the stored size and the size asked for, so a derived
// class larger than the one an allocator was made for still fits. Blocks always go back through
// free().
//
// A class opts in with JN_FAST_ALLOCATOR_OPERATORS(allocator) in its body. The operators are
// noexcept: when the heap is exhausted operator new returns null and the new-expression yields null
// without running the constructor, so callers that build objects this way test the pointer. Tests
// reach those paths through tJNFastAllocationFailures.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "util/base/types.h"

// How many of the calling thread's next requests fail as on an exhausted heap: a seam for tests,
// always 0 in the game.
inline thread_local uint32 tJNFastAllocationFailures = 0;

// A heap block of at least `size` and at least `minimum` bytes (never a zero-byte request).
inline void* JNFastAllocate(std::size_t size, std::size_t minimum) noexcept {
    if (tJNFastAllocationFailures != 0) {
        --tJNFastAllocationFailures;
        return nullptr;
    }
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
    constexpr cJNFastAllocator() noexcept : mElementSize(static_cast<uint32>(sizeof(T))) {}
    cJNFastAllocator(const cJNFastAllocator&) = delete;
    cJNFastAllocator& operator=(const cJNFastAllocator&) = delete;

    uint32 ElementSize() const { return mElementSize; }
    // A block of the element size, or larger when `size` is larger (a derived class).
    void* Allocate(std::size_t size) noexcept { return JNFastAllocate(size, mElementSize); }
    void Free(void* p) noexcept { JNFastFree(p); }

private:
    uint32 mElementSize;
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
