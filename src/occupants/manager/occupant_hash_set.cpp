#include "occupants/manager/occupant_hash_set.h"

#include <algorithm>

namespace {

uintptr_t Key(const cIVX9Occupant* occupant) {
    return reinterpret_cast<uintptr_t>(occupant);
}

} // namespace

uint32 cVX9OccupantHashSet::NewNode(uintptr_t value, uint32 next) {
    if (mNodesUsed == mNodes.size())
        mNodes.push_back({});
    mNodes[mNodesUsed] = {next, value};
    return static_cast<uint32>(mNodesUsed++);
}

bool cVX9OccupantHashSet::contains(const cIVX9Occupant* occupant) const {
    const uintptr_t key = Key(occupant);
    if (!mHashed)
        return std::find(mSmall.begin(), mSmall.begin() + mSizeOrBuckets, key) !=
               mSmall.begin() + mSizeOrBuckets;
    for (uint32 n = mBuckets[key % mSizeOrBuckets]; n != kNone; n = mNodes[n].next)
        if (mNodes[n].value == key)
            return true;
    return false;
}

bool cVX9OccupantHashSet::insert(const cIVX9Occupant* occupant) {
    const uintptr_t key = Key(occupant);
    if (!mHashed) {
        const auto end = mSmall.begin() + mSizeOrBuckets;
        if (std::find(mSmall.begin(), end, key) != end)
            return false;
        if (mSmall.size() <= mSizeOrBuckets)
            mSmall.push_back(key);
        else
            mSmall[mSizeOrBuckets] = key;
        if (++mSizeOrBuckets > kSmallLimit)
            ToHashTable();
        return true;
    }
    uint32& head = mBuckets[key % mSizeOrBuckets];
    for (uint32 n = head; n != kNone; n = mNodes[n].next)
        if (mNodes[n].value == key)
            return false;
    head = NewNode(key, head);
    if (++mInsertions > mSizeOrBuckets)
        Rehash();
    return true;
}

void cVX9OccupantHashSet::ToHashTable() {
    const uint32 count = mSizeOrBuckets;
    mBuckets.assign(count, kNone);
    for (uint32 i = 0; i < count; ++i) {
        uint32& head = mBuckets[mSmall[i] % count];
        head = NewNode(mSmall[i], head);
    }
    mHashed = true;
    mInsertions = 0;
}

void cVX9OccupantHashSet::Rehash() {
    const uint32 buckets = mSizeOrBuckets * 2 + 1;
    mBuckets.assign(buckets, kNone);
    // Every node in use belongs to exactly one chain; relink each at the head of its new bucket.
    for (size_t i = 0; i < mNodesUsed; ++i) {
        uint32& head = mBuckets[mNodes[i].value % buckets];
        mNodes[i].next = head;
        head = static_cast<uint32>(i);
    }
    mSizeOrBuckets = buckets;
    mInsertions = 0;
}

void cVX9OccupantHashSet::clear() {
    mSizeOrBuckets = 0;
    mInsertions = 0;
    mHashed = false;
    mNodesUsed = 0;
}
