// A vector whose freed slots are reused, so that an index handed out stays valid until it is
// removed. Each element's first field is its slot word: all ones while the slot is in use, otherwise
// the link to the next free slot. Freed slots form a list from head to tail and are taken again
// oldest first; a freed element keeps its other fields (and whatever references they hold) until
// its slot is reused or the array goes.
//
// Indices are not checked against the array by the element accessors; callers test IsInUse first,
// which answers false for any index past the end.
#pragma once

#include <vector>

#include "ground/types.h"

inline constexpr uint32 kLNDSlotInUse = 0xFFFFFFFFu;

template <class T> class cLNDSlotArray {
public:
    uint32 AddSlot(const T& element) {
        uint32 index;
        if (mHead != kLNDSlotInUse) {
            index = mHead;
            if (mHead == mTail)
                mHead = mTail = kLNDSlotInUse;
            else
                mHead = mSlots[index].slot;
            mSlots[index] = element;
        } else {
            index = static_cast<uint32>(mSlots.size());
            mSlots.push_back(element);
        }
        mSlots[index].slot = kLNDSlotInUse;
        ++mInUse;
        return index;
    }

    // A slot that is free already (or past the end) is left alone.
    void RemoveSlot(uint32 index) {
        if (!IsInUse(index))
            return;
        mSlots[index].slot = 0;
        --mInUse;
        if (mHead != kLNDSlotInUse)
            mSlots[mTail].slot = index;
        else
            mHead = index;
        mTail = index;
    }

    bool IsInUse(uint32 index) const { return index < mSlots.size() && mSlots[index].slot == kLNDSlotInUse; }
    T& operator[](uint32 index) { return mSlots[index]; }
    const T& operator[](uint32 index) const { return mSlots[index]; }
    uint32 Size() const { return static_cast<uint32>(mSlots.size()); }
    // The slots in use.
    uint32 InUseCount() const { return mInUse; }
    // Destroys every element and forgets the free list.
    void Clear() {
        mSlots.clear();
        mHead = mTail = kLNDSlotInUse;
        mInUse = 0;
    }
    uint32 FreeHead() const { return mHead; }
    uint32 FreeTail() const { return mTail; }

private:
    std::vector<T> mSlots;
    uint32 mHead = kLNDSlotInUse;
    uint32 mTail = kLNDSlotInUse;
    uint32 mInUse = 0;
};
