#include "framework/core/kw_allocator_service.h"

#include <cstdlib>

#include "framework/core/kw_allocator_service_stl_allocator.h"

cKWAllocatorService::cKWAllocatorService()
    : cJNSystemService(kKWAllocatorServiceID, kKWAllocatorServicePriority) {}

cKWAllocatorService::~cKWAllocatorService() {
    // Containers find the service through a cached pointer; it must not outlive the service.
    cKWAllocatorServiceLookup::Forget(this);
}

bool cKWAllocatorService::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWAllocatorServiceIID) {
        *out = static_cast<cIKWAllocatorService*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

void* cKWAllocatorService::Allocate(uint32 size) {
    cJNLock lock(mCS);
    return std::malloc(size);
}

void cKWAllocatorService::Deallocate(void* block) {
    cJNLock lock(mCS);
    std::free(block);
}

void* cKWAllocatorService::Reallocate(void* block, uint32 size) {
    cJNLock lock(mCS);
    return std::realloc(block, size);
}

bool cKWDefaultAllocator::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWAllocatorIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWAllocator*>(this);
    AddRef();
    return true;
}

uint32 cKWDefaultAllocator::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void* cKWDefaultAllocator::Allocate(uint32 size) {
    return std::malloc(size);
}
void cKWDefaultAllocator::Deallocate(void* block) {
    std::free(block);
}
void* cKWDefaultAllocator::Reallocate(void* block, uint32 size) {
    return std::realloc(block, size);
}
