// The set of occupants a query over several cells has already met, so that an occupant filed in
// several cells is reported once. Such sets are usually tiny and are emptied after every query, so
// the set stays a plain array for up to 16 occupants and turns into an open hash table (linear
// probing, a power of two of slots from 64, at most half of them used, slot = the pointer's
// Fibonacci hash) only past that. Clearing keeps both arrays, so a warm set allocates nothing.
// Membership only: nothing iterates it.
#pragma once

#include <cstdint>
#include <vector>

#include "ground/types.h"

class cIVX9Occupant;

class cVX9OccupantHashSet {
public:
    static constexpr uint32 kSmallLimit = 16;
    static constexpr uint32 kFirstSlots = 64;

    // True when added, false when already present.
    bool insert(const cIVX9Occupant* occupant);
    bool contains(const cIVX9Occupant* occupant) const;
    void clear();
    // Occupants held.
    uint32 size() const { return mSize; }
    bool hashed() const { return mHashed; }
    // The hashed table's slots (0 while the set is a plain array).
    uint32 slot_count() const { return mHashed ? static_cast<uint32>(mMask + 1) : 0; }

private:
    std::size_t Slot(uintptr_t key) const {
        return static_cast<std::size_t>((uint64(key) * 0x9E3779B97F4A7C15ull) >> mShift);
    }
    void Place(uintptr_t key);
    // Makes a table of `slots` slots holding the `count` keys of `keys`.
    void Rebuild(const uintptr_t* keys, std::size_t count, std::size_t slots);

    uint32 mSize = 0;
    bool mHashed = false;
    std::size_t mMask = 0;
    uint32 mShift = 64;
    std::vector<uintptr_t> mSmall;  // small mode: the elements in insertion order
    std::vector<uintptr_t> mSlots;  // hashed: 0 is a free slot (no occupant lies at address 0)
    std::vector<uintptr_t> mMoving; // a growing table's keys, kept for the next growth
};
