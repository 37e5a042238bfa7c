// cVXPropertyViewIndex: a hash index over a sorted property table (an exemplar's inherited view),
// so that a lookup reads one slot and one table entry instead of searching the table, whose
// branches a processor cannot predict when the ids asked for follow no pattern.
//
// A slot holds the position of a table entry plus one (0: free) in its low 15 bits, in an open
// table with linear probing at most a quarter full (half for the largest tables), picked by the
// top bits of one multiply of the id with its high half folded into its low first. On the patterns
// property ids follow (runs, strides, hashes, values held in the high half, multiples of a hashing
// constant) that spreads them as well as a full 32-bit mix does, and a lookup waits on one
// multiply, not two. The slot's top bit says that the entry's property is a plain cVXProperty
// (exactly that class), whose value a typed read may take without the property's virtual calls;
// properties of any other class go through their interface. The table stays the one source of what
// is there: the index only says where to look and what kind of object is there, and is rebuilt,
// shifted or updated whenever the table changes. Small tables (up to kLinearLimit entries) and huge
// ones (positions beyond 15 bits) have no index: they are searched as before.
#pragma once

#include <typeinfo>
#include <vector>

#include "props/vx_property.h"
#include "props/vx_property_holder.h"

class cVXPropertyViewIndex {
public:
    using tTable = cVXPropertyHolder::tTable;

    static constexpr std::size_t kLinearLimit = 8;
    static constexpr std::size_t kMaxIndexed = 0x7FFF;

    // What a lookup found: the entry's property (null when absent) and whether that property is a
    // plain cVXProperty (never set for tables without an index).
    struct Hit {
        cIVXProperty* property;
        bool plain;
    };

    Hit Lookup(const tTable& table, uint32 id) const {
        if (mSlots.empty())
            return {cVXPropertyHolder::Find(table, id), false};
        return LookupIndexed(table, id);
    }

    // Whether the table has an index; when it has none, LookupIndexed may not be called.
    bool Indexed() const { return !mSlots.empty(); }

    Hit LookupIndexed(const tTable& table, uint32 id) const {
        for (uint32 i = Home(id);; i = (i + 1) & mMask) {
            const uint16 slot = mSlots[i];
            if (slot == 0)
                return {nullptr, false};
            const cVXPropertyHolder::PropertyData& entry = table[(slot & kPositionMask) - 1u];
            if (entry.id == id)
                return {entry.property, (slot & kPlainBit) != 0};
        }
    }

    // The table's entry for the id, or null.
    cIVXProperty* Find(const tTable& table, uint32 id) const { return Lookup(table, id).property; }

    // True when the property is exactly a cVXProperty: its value is its own cJNVariant base, read
    // by that class's functions.
    static bool IsPlain(const cIVXProperty* property) { return typeid(*property) == typeid(cVXProperty); }

    // Indexes the table afresh.
    void Rebuild(const tTable& table) {
        mSlots.clear();
        if (table.size() <= kLinearLimit || table.size() > kMaxIndexed)
            return;
        const uint32 size = SlotsFor(table.size());
        mBits = 4;
        while ((uint32(1) << mBits) < size)
            ++mBits;
        mMask = size - 1;
        mSlots.assign(size, 0);
        for (std::size_t at = 0; at < table.size(); ++at)
            Place(table[at].id, SlotFor(table, at));
    }

    // After an entry was inserted into the table at position `at` (the later entries moved up one).
    void Inserted(const tTable& table, std::size_t at) {
        if (mSlots.empty() || table.size() > kMaxIndexed || mSlots.size() < SlotsFor(table.size())) {
            Rebuild(table);
            return;
        }
        for (uint16& slot : mSlots)
            slot = static_cast<uint16>(slot + ((slot & kPositionMask) > at ? 1 : 0));
        Place(table[at].id, SlotFor(table, at));
    }

    // After the entry at position `at` got another property object in place (same id, same
    // position): the slot's kind follows the new object.
    void Replaced(const tTable& table, std::size_t at) {
        if (mSlots.empty())
            return;
        for (uint32 i = Home(table[at].id);; i = (i + 1) & mMask) {
            uint16& slot = mSlots[i];
            if (slot == 0)
                return;
            if ((slot & kPositionMask) == at + 1) {
                slot = SlotFor(table, at);
                return;
            }
        }
    }

    void ShrinkToFit() { mSlots.shrink_to_fit(); }

private:
    static constexpr uint16 kPositionMask = 0x7FFF;
    static constexpr uint16 kPlainBit = 0x8000;
    static constexpr uint32 kMaxSlots = 0x10000;
    static_assert(kMaxIndexed <= kPositionMask, "a position plus one must fit below the kind bit");
    static_assert(kMaxIndexed * 2 <= kMaxSlots, "the largest table must stay at most half full");

    // Slots for a table of the given size: at most a quarter full, so that most ids sit in their
    // first slot and a lookup's branch is mostly foreseen; half full at most for the largest tables,
    // which keep to 2^16 slots.
    static uint32 SlotsFor(std::size_t entries) {
        uint32 size = 16;
        while (size < entries * 4 && size < kMaxSlots)
            size *= 2;
        return size;
    }

    static uint16 SlotFor(const tTable& table, std::size_t at) {
        return static_cast<uint16>((at + 1) | (IsPlain(table[at].property) ? kPlainBit : 0));
    }

    // The high half folded into the low, then one multiply whose top bits pick the slot.
    uint32 Home(uint32 id) const { return (id ^ (id >> 16)) * 0xC2B2AE35u >> (32 - mBits); }

    void Place(uint32 id, uint16 slot) {
        uint32 i = Home(id);
        while (mSlots[i] != 0)
            i = (i + 1) & mMask;
        mSlots[i] = slot;
    }

    std::vector<uint16> mSlots;
    uint32 mMask = 0;
    uint32 mBits = 4;
};
