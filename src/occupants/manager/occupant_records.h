// cVX9OccupantRecords: the occupant manager's record of each filed occupant (the box it is filed
// under and where the places of its entries are), kept in an open hash table keyed by the
// occupant's address.
//
// The records themselves are the slots (16 bytes: the occupant, its box, its places; linear probing,
// at most half full, erasing by shifting the following slots back), so finding an occupant's record
// reads one slot. Nothing outside refers to a slot: a record is always found afresh by its occupant.
// The table is only ever asked, never walked: nothing depends on the order of the addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/base/types.h"

class cIVX9Occupant;

struct cVX9OccupantRecord {
    cIVX9Occupant* occupant; // null: a free slot
    uint8 box[4];            // minimum x, minimum z, maximum x, maximum z (world cells, inclusive)
    // A single cell's entry place, or where the box's run of places (x-major) starts in the pool.
    uint32 places;

    bool IsSingleCell() const { return box[2] == box[0] && box[3] == box[1]; }
    uint32 Area() const { return uint32(box[2] - box[0] + 1) * uint32(box[3] - box[1] + 1); }
};

class cVX9OccupantRecords {
public:
    std::size_t size() const { return mCount; }

    // The occupant's record, or null. Good until the next Insert or Erase.
    cVX9OccupantRecord* Find(const cIVX9Occupant* occupant) {
        if (mCount == 0)
            return nullptr;
        for (std::size_t i = Home(occupant);; i = (i + 1) & mMask) {
            cVX9OccupantRecord& slot = mSlots[i];
            if (slot.occupant == occupant)
                return &slot;
            if (!slot.occupant)
                return nullptr;
        }
    }

    // A new record for the occupant (which must have none), its box and places to be filled in.
    cVX9OccupantRecord& Insert(cIVX9Occupant* occupant) {
        if ((mCount + 1) * 2 > mSlots.size())
            Grow();
        cVX9OccupantRecord& slot = FreeSlotFor(occupant);
        slot = cVX9OccupantRecord{occupant, {}, 0};
        ++mCount;
        return slot;
    }

    // Drops the occupant's record; false when it had none.
    bool Erase(const cIVX9Occupant* occupant) {
        cVX9OccupantRecord* found = Find(occupant);
        if (!found)
            return false;
        std::size_t hole = static_cast<std::size_t>(found - mSlots.data());
        // A slot after the hole moves into it when its home does not lie (cyclically) after it.
        for (std::size_t next = (hole + 1) & mMask; mSlots[next].occupant; next = (next + 1) & mMask) {
            const std::size_t home = Home(mSlots[next].occupant);
            if (((next - home) & mMask) >= ((next - hole) & mMask)) {
                mSlots[hole] = mSlots[next];
                hole = next;
            }
        }
        mSlots[hole].occupant = nullptr;
        --mCount;
        return true;
    }

    void Clear() {
        mSlots.clear();
        mCount = 0;
        mMask = 0;
        mShift = 64;
    }

private:
    std::size_t Home(const cIVX9Occupant* occupant) const {
        return static_cast<std::size_t>(
            (static_cast<uint64>(reinterpret_cast<uintptr_t>(occupant)) * 0x9E3779B97F4A7C15ull) >> mShift);
    }

    cVX9OccupantRecord& FreeSlotFor(const cIVX9Occupant* occupant) {
        std::size_t i = Home(occupant);
        while (mSlots[i].occupant)
            i = (i + 1) & mMask;
        return mSlots[i];
    }

    void Grow() {
        std::vector<cVX9OccupantRecord> old;
        old.swap(mSlots);
        const std::size_t size = old.empty() ? 64 : old.size() * 2;
        mSlots.assign(size, cVX9OccupantRecord{nullptr, {}, 0});
        mMask = size - 1;
        mShift = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            --mShift;
        for (const cVX9OccupantRecord& record : old)
            if (record.occupant)
                FreeSlotFor(record.occupant) = record;
    }

    std::vector<cVX9OccupantRecord> mSlots;
    std::size_t mCount = 0;
    std::size_t mMask = 0;
    uint32 mShift = 64;
};
