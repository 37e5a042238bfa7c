// cVXPropertyViewIndex: a hash index over a sorted property table (an exemplar's inherited view),
// so that a lookup reads one slot and one table entry instead of searching the table, whose
// branches a processor cannot predict when the ids asked for follow no pattern.
//
// A slot holds the position of a table entry plus one (0: free), in an open table with linear
// probing at most half full, picked by the top bits of the id after a full 32-bit mix (ids that are
// themselves multiples of a hashing constant would crowd under a lone multiply). The table stays the one
// source of what is there: the index only says where to look, and is rebuilt or shifted whenever
// the table changes. Small tables (up to kLinearLimit entries) and huge ones (positions beyond 16
// bits) have no index: they are searched as before.
#pragma once

#include <vector>

#include "props/vx_property_holder.h"

class cVXPropertyViewIndex {
public:
    using tTable = cVXPropertyHolder::tTable;

    static constexpr std::size_t kLinearLimit = 8;
    static constexpr std::size_t kMaxIndexed = 0x7FFF;

    // The table's entry for the id, or null.
    cIVXProperty* Find(const tTable& table, uint32 id) const {
        if (mSlots.empty())
            return cVXPropertyHolder::Find(table, id);
        for (uint32 i = Home(id);; i = (i + 1) & mMask) {
            const uint16 slot = mSlots[i];
            if (slot == 0)
                return nullptr;
            const cVXPropertyHolder::PropertyData& entry = table[slot - 1u];
            if (entry.id == id)
                return entry.property;
        }
    }

    // Indexes the table afresh.
    void Rebuild(const tTable& table) {
        mSlots.clear();
        if (table.size() <= kLinearLimit || table.size() > kMaxIndexed)
            return;
        uint32 size = 16;
        mBits = 4;
        while (size < table.size() * 2) {
            size *= 2;
            ++mBits;
        }
        mMask = size - 1;
        mSlots.assign(size, 0);
        for (std::size_t at = 0; at < table.size(); ++at)
            Place(table[at].id, static_cast<uint16>(at + 1));
    }

    // After an entry was inserted into the table at position `at` (the later entries moved up one).
    void Inserted(const tTable& table, std::size_t at) {
        if (mSlots.empty() || table.size() * 2 > mSlots.size()) {
            Rebuild(table);
            return;
        }
        for (uint16& slot : mSlots)
            slot = static_cast<uint16>(slot + (slot > at ? 1 : 0));
        Place(table[at].id, static_cast<uint16>(at + 1));
    }

    void ShrinkToFit() { mSlots.shrink_to_fit(); }

private:
    uint32 Home(uint32 id) const {
        id ^= id >> 16;
        id *= 0x7FEB352Du;
        id ^= id >> 15;
        id *= 0x846CA68Bu;
        id ^= id >> 16;
        return id >> (32 - mBits);
    }

    void Place(uint32 id, uint16 position) {
        uint32 i = Home(id);
        while (mSlots[i] != 0)
            i = (i + 1) & mMask;
        mSlots[i] = position;
    }

    std::vector<uint16> mSlots;
    uint32 mMask = 0;
    uint32 mBits = 4;
};
