// cVX9HugePageAllocator: an allocator for the serializer's large tables, which are looked up at
// random places (object ids by address while saving, objects by id while loading). A block of 2 MiB
// or more lies in memory of its own that the system may back with huge pages (a hint it is free to
// ignore), so that such look-ups miss the address translation caches less; smaller blocks come
// from the heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

template <typename T> class cVX9HugePageAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

    cVX9HugePageAllocator() = default;
    template <typename U> cVX9HugePageAllocator(const cVX9HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePageSize)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePageSize)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            munmap(p, bytes);
    }

    template <typename U> bool operator==(const cVX9HugePageAllocator<U>&) const noexcept { return true; }
};
