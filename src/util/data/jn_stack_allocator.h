// A buffer for short temporary lists whose length is learnt at run time: up to N - 1 elements
// live in the object itself (usually in the caller's stack frame), longer lists on the heap.
#pragma once

#include "ground/types.h"

// `Unused` is kept for the spelling of existing instances (it is 1 in all of them); it has no
// effect.
template <class T, uint32 N, uint32 Unused = 1> class cJNStackAllocator {
public:
    static constexpr uint32 kNoCount = 0xFFFFFFFFu;

    cJNStackAllocator() = default;
    explicit cJNStackAllocator(uint32 count) { SetCount(count); }
    ~cJNStackAllocator() { Release(); }
    // The buffer may point into the object itself, so it is neither copied nor moved.
    cJNStackAllocator(const cJNStackAllocator&) = delete;
    cJNStackAllocator& operator=(const cJNStackAllocator&) = delete;

    // Sets the element count: below N the inline array serves, from N on a heap array of `count`
    // elements (a previous heap array is freed first). Throws std::bad_alloc when the heap cannot
    // supply it.
    void SetCount(uint32 count) {
        Release();
        if (count >= N)
            mpHeap = new T[count];
        mCount = count;
    }

    // kNoCount before a count is set.
    uint32 Count() const { return mCount; }
    bool OnHeap() const { return mpHeap != nullptr; }
    T* Data() { return mpHeap != nullptr ? mpHeap : mInline; }
    const T* Data() const { return mpHeap != nullptr ? mpHeap : mInline; }
    T& operator[](uint32 i) { return Data()[i]; }
    const T& operator[](uint32 i) const { return Data()[i]; }

private:
    void Release() {
        delete[] mpHeap;
        mpHeap = nullptr;
        mCount = kNoCount;
    }

    uint32 mCount = kNoCount;
    T* mpHeap = nullptr;
    T mInline[N];
};
