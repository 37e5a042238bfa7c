// The allocator service: raw blocks from the C heap under a lock, for containers that must take
// their memory through the framework (see kw_allocator_service_stl_allocator.h).
#pragma once

#include "framework/core/jn_system_service.h"
#include "util/system/threads/jn_critical_section.h"

inline constexpr uint32 kKWAllocatorServiceID = 0x3ae4bea3;
inline constexpr int32 kKWAllocatorServicePriority = 9000000;
inline constexpr uint32 kIKWAllocatorServiceIID = 0x3ae4beab;
inline constexpr uint32 kIKWAllocatorIID = 0x3ae4beaa;

class cIKWAllocatorService : public cIKWUnknown {
public:
    // Null when the heap has no block of that size.
    virtual void* Allocate(uint32 size) = 0;
    virtual void Deallocate(void* block) = 0;
    virtual void* Reallocate(void* block, uint32 size) = 0;

protected:
    ~cIKWAllocatorService() = default;
};

class cIKWAllocator : public cIKWUnknown {
public:
    virtual void* Allocate(uint32 size) = 0;
    virtual void Deallocate(void* block) = 0;
    virtual void* Reallocate(void* block, uint32 size) = 0;

protected:
    ~cIKWAllocator() = default;
};

class cKWAllocatorService : public cIKWAllocatorService, public cJNSystemService {
public:
    cKWAllocatorService();
    ~cKWAllocatorService() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    void* Allocate(uint32 size) override;
    void Deallocate(void* block) override;
    void* Reallocate(void* block, uint32 size) override;

private:
    cJNCriticalSection mCS;
};

// The plain allocator: the same three operations without a lock.
class cKWDefaultAllocator : public cIKWAllocator {
public:
    virtual ~cKWDefaultAllocator() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    void* Allocate(uint32 size) override;
    void Deallocate(void* block) override;
    void* Reallocate(void* block, uint32 size) override;

private:
    uint32 mRefCount = 0;
};
