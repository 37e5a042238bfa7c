// A standard allocator that takes container memory from the framework's allocator service.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#include "framework/core/kw_allocator_service.h"

// Finds the allocator service once and keeps a plain pointer to it (no reference).
class cKWAllocatorServiceLookup {
public:
    // The registered service, or null when there is none (yet).
    static cIKWAllocatorService* Get();
    // Drops the cached pointer when it is `service`; the service calls it as it goes away.
    static void Forget(cIKWAllocatorService* service);

private:
    static std::atomic<cIKWAllocatorService*> sService;
};

// Every block comes from the C heap, through the service when it is registered and straight from
// the heap before that (or after it has gone), so a block may be freed by either path.
template <typename T> class cKWAllocatorServiceSTLAllocator {
public:
    using value_type = T;

    cKWAllocatorServiceSTLAllocator() noexcept = default;
    template <typename U>
    cKWAllocatorServiceSTLAllocator(const cKWAllocatorServiceSTLAllocator<U>&) noexcept {} // NOLINT

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<uint32>::max() / sizeof(T))
            throw std::bad_alloc();
        const auto bytes = static_cast<uint32>(n == 0 ? 1 : n * sizeof(T));
        void* block = cKWAllocatorServiceSTLAllocatorHeap::Allocate(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t) noexcept { cKWAllocatorServiceSTLAllocatorHeap::Deallocate(p); }

    template <typename U> bool operator==(const cKWAllocatorServiceSTLAllocator<U>&) const noexcept {
        return true;
    }

private:
    struct cKWAllocatorServiceSTLAllocatorHeap {
        static void* Allocate(uint32 bytes) {
            if (cIKWAllocatorService* service = cKWAllocatorServiceLookup::Get())
                return service->Allocate(bytes);
            return std::malloc(bytes);
        }
        static void Deallocate(void* p) {
            if (cIKWAllocatorService* service = cKWAllocatorServiceLookup::Get())
                service->Deallocate(p);
            else
                std::free(p);
        }
    };
};
