// The general allocator with its own critical section held around each heap call, for classes
// whose objects are created and destroyed on several threads.
#pragma once

#include <cstddef>

#include "util/data/jn_fast_allocator.h"
#include "util/system/threads/jn_critical_section.h"

class cJNFastAllocatorGeneralThreadSafe {
public:
    cJNFastAllocatorGeneralThreadSafe() = default;
    cJNFastAllocatorGeneralThreadSafe(const cJNFastAllocatorGeneralThreadSafe&) = delete;
    cJNFastAllocatorGeneralThreadSafe& operator=(const cJNFastAllocatorGeneralThreadSafe&) = delete;

    const cJNFastFixedAllocator& SizeClass(uint32 i) const { return mGeneral.SizeClass(i); }
    void* Allocate(std::size_t size) noexcept;
    // Null is ignored without taking the lock.
    void Free(void* p) noexcept;

private:
    cJNCriticalSection mCS;
    cJNFastAllocatorGeneral mGeneral;
};
