// The set of occupants a query over several cells has already met, so that an occupant filed in
// several cells is reported once. Such sets are usually tiny and are emptied after every query, so
// the set stays a plain array for up to 16 occupants and turns into a chained hash table (17, 35,
// 71, 143, ... buckets, bucket = pointer value mod bucket count) only past that. Clearing keeps every
// array and the node pool, so a warm set allocates nothing. Membership only: nothing iterates it.
#pragma once

#include <cstdint>
#include <vector>

#include "util/base/types.h"

class cIVX9Occupant;

class cVX9OccupantHashSet {
public:
    static constexpr uint32 kSmallLimit = 16;

    // True when added, false when already present.
    bool insert(const cIVX9Occupant* occupant);
    bool contains(const cIVX9Occupant* occupant) const;
    void clear();
    // Occupants held; a hashed set counts its nodes.
    uint32 size() const { return mHashed ? static_cast<uint32>(mNodesUsed) : mSizeOrBuckets; }
    bool hashed() const { return mHashed; }
    uint32 bucket_count() const { return mHashed ? mSizeOrBuckets : 0; }

private:
    static constexpr uint32 kNone = 0xFFFFFFFFu;
    struct Node {
        uint32 next;
        uintptr_t value;
    };

    uint32 NewNode(uintptr_t value, uint32 next);
    void ToHashTable();
    void Rehash();

    uint32 mSizeOrBuckets = 0; // small: the element count; hashed: the bucket count
    uint32 mInsertions = 0;    // hashed only: insertions since the last rehash
    bool mHashed = false;
    std::vector<uintptr_t> mSmall; // small mode: the elements in insertion order
    std::vector<uint32> mBuckets;  // hashed: the first node of each chain
    std::vector<Node> mNodes;      // the node pool; its first mNodesUsed entries are in use
    size_t mNodesUsed = 0;
};
