#include "util/data/jn_fast_allocator_thread_safe.h"

void* cJNFastAllocatorGeneralThreadSafe::Allocate(std::size_t size) noexcept {
    cJNLock lock(mCS);
    return mGeneral.Allocate(size);
}

void cJNFastAllocatorGeneralThreadSafe::Free(void* p) noexcept {
    if (p == nullptr)
        return;
    cJNLock lock(mCS);
    mGeneral.Free(p);
}
