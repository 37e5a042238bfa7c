#include "occupants/manager/occupant_hash_set.h"

#include <algorithm>

namespace {

uintptr_t Key(const cIVX9Occupant* occupant) {
    return reinterpret_cast<uintptr_t>(occupant);
}

} // namespace

bool cVX9OccupantHashSet::contains(const cIVX9Occupant* occupant) const {
    const uintptr_t key = Key(occupant);
    if (!mHashed)
        return std::find(mSmall.begin(), mSmall.begin() + mSize, key) != mSmall.begin() + mSize;
    for (std::size_t i = Slot(key);; i = (i + 1) & mMask) {
        if (mSlots[i] == key)
            return true;
        if (mSlots[i] == 0)
            return false;
    }
}

bool cVX9OccupantHashSet::insert(const cIVX9Occupant* occupant) {
    const uintptr_t key = Key(occupant);
    if (!mHashed) {
        const auto end = mSmall.begin() + mSize;
        if (std::find(mSmall.begin(), end, key) != end)
            return false;
        if (mSmall.size() <= mSize)
            mSmall.push_back(key);
        else
            mSmall[mSize] = key;
        if (++mSize > kSmallLimit)
            Rebuild(mSmall.data(), mSize, kFirstSlots);
        return true;
    }
    std::size_t i = Slot(key);
    for (; mSlots[i] != 0; i = (i + 1) & mMask)
        if (mSlots[i] == key)
            return false;
    mSlots[i] = key;
    if (++mSize * 2 > mMask + 1) {
        mMoving.clear();
        for (const uintptr_t held : mSlots)
            if (held)
                mMoving.push_back(held);
        Rebuild(mMoving.data(), mMoving.size(), (mMask + 1) * 2);
    }
    return true;
}

void cVX9OccupantHashSet::Place(uintptr_t key) {
    std::size_t i = Slot(key);
    while (mSlots[i] != 0)
        i = (i + 1) & mMask;
    mSlots[i] = key;
}

void cVX9OccupantHashSet::Rebuild(const uintptr_t* keys, std::size_t count, std::size_t slots) {
    mSlots.assign(slots, 0);
    mMask = slots - 1;
    mShift = 64;
    for (std::size_t s = slots; s > 1; s >>= 1)
        --mShift;
    for (std::size_t i = 0; i < count; ++i)
        Place(keys[i]);
    mHashed = true;
}

void cVX9OccupantHashSet::clear() {
    mSize = 0;
    mHashed = false;
}
