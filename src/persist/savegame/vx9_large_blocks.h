// Large blocks of memory for the serializer's tables, object lists and class records.
//
// Memory new to the process costs the most to touch the first time (the system clears it, and a
// virtual machine's host may have to find it too), and a city is saved and loaded again and again
// at about the same size: blocks let go are kept for the blocks asked for next, at most
// kVX9MaxSpareBlocks of them and kVX9MaxSpareBlockBytes in all. (The heap would give most of them
// back to the system at the end of each save, only to fault them in again at the next.) A block of
// 2 MiB or more starts on a 2 MiB boundary and may be backed with huge pages (a hint the system is
// free to ignore), so that touching it for the first time takes one fault per 2 MiB instead of one
// per 4 KiB page, and looking it up at random places misses the address translation caches less.
// The system may take back the memory of such a block kept for later whenever it runs short (its
// contents are then lost, not its addresses); smaller ones are kept as they are, as the heap keeps
// what it does not give back (offered back, their 4 KiB pages would each fault again when touched).
#pragma once

#include <cstddef>
#include <new>

inline constexpr std::size_t kVX9LargeBlockSize = std::size_t(1) << 14;
inline constexpr std::size_t kVX9MaxSpareBlocks = 256;
inline constexpr std::size_t kVX9MaxSpareBlockBytes = std::size_t(256) << 20;

// A block of at least `bytes`, its contents unspecified; throws std::bad_alloc when there is none.
// Any size works, but a block is at least a page of its own: meant for kVX9LargeBlockSize or more.
void* VX9AllocateLargeBlock(std::size_t bytes);
// A block of at least `newBytes` holding the first `keep` bytes of `block` (given for `bytes`, less
// than `newBytes`), which is let go of unless it is the block returned; throws std::bad_alloc when
// there is none, `block` then kept as it was. A spare block that fits is taken (the bytes copied);
// otherwise the block's pages move to a place with room for the rest, none of them copied.
void* VX9GrowLargeBlock(void* block, std::size_t bytes, std::size_t newBytes, std::size_t keep);
// Lets go of a block VX9AllocateLargeBlock or VX9GrowLargeBlock gave for `bytes`.
void VX9FreeLargeBlock(void* block, std::size_t bytes) noexcept;
// The blocks kept for later, and their bytes in all.
std::size_t VX9SpareLargeBlocks(std::size_t* bytes = nullptr);
// Gives the blocks kept for later back to the system.
void VX9FreeSpareLargeBlocks() noexcept;

// An allocator whose blocks of kVX9LargeBlockSize or more are large blocks; smaller ones come from
// the heap.
template <typename T> class cVX9LargeBlockAllocator {
public:
    using value_type = T;

    cVX9LargeBlockAllocator() = default;
    template <typename U> cVX9LargeBlockAllocator(const cVX9LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kVX9LargeBlockSize)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        return static_cast<T*>(VX9AllocateLargeBlock(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kVX9LargeBlockSize)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            VX9FreeLargeBlock(p, bytes);
    }

    template <typename U> bool operator==(const cVX9LargeBlockAllocator<U>&) const noexcept { return true; }
};
