// The targets of one delivery, each pinned by a reference: gathered under the server's lock, called
// after it is released. The first N live in the array itself, so a delivery to at most N targets
// allocates nothing; beyond that the rest go to the heap rather than being dropped.
#pragma once

#include <cstddef>
#include <vector>

template <typename T, std::size_t N> class tKWMessageTargetArray {
public:
    tKWMessageTargetArray() = default;
    ~tKWMessageTargetArray() {
        for (std::size_t i = 0; i < mSize; ++i)
            ReleaseAt(i);
    }
    tKWMessageTargetArray(const tKWMessageTargetArray&) = delete;
    tKWMessageTargetArray& operator=(const tKWMessageTargetArray&) = delete;

    // Takes a reference on the target; one that finds no room (out of memory) takes none.
    void Append(T* target) {
        if (mSize < N)
            mFixed[mSize] = target;
        else
            mOverflow.push_back(target);
        target->AddRef();
        ++mSize;
    }

    std::size_t Size() const { return mSize; }
    T* operator[](std::size_t i) const { return i < N ? mFixed[i] : mOverflow[i - N]; }

    // Drops the reference of entry i (once; later calls do nothing).
    void ReleaseAt(std::size_t i) {
        T*& slot = i < N ? mFixed[i] : mOverflow[i - N];
        T* target = slot;
        slot = nullptr;
        if (target)
            target->Release();
    }

private:
    T* mFixed[N];
    std::vector<T*> mOverflow;
    std::size_t mSize = 0;
};
