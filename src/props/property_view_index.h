// cVXPropertyViewIndex: a hash index over a sorted property table (an exemplar's inherited view),
// so that a lookup reads one slot instead of searching the table, whose branches a processor cannot
// predict when the ids asked for follow no pattern.
//
// A slot holds a copy of a table entry (its id and property) and whether that property is a plain
// cVXProperty (exactly that class), whose value a typed read may take without the property's
// virtual calls; properties of any other class go through their interface. A lookup therefore
// reads its slot and then the property, and nothing in between: the id is compared in the slot and
// the property's address lies beside it (through a slot that held a position in the table, a
// lookup waited on three reads one after another, and a machine busy with other work made each of
// them longer). The slots form an open table with linear probing at most half full, picked by the
// top bits of one multiply of the id with its high half folded into its low first. On the patterns
// property ids follow (runs, strides, hashes, values held in the high half, multiples of a hashing
// constant) that spreads them as well as a full 32-bit mix does, and a lookup waits on one
// multiply, not two. A free slot has no property.
//
// The table stays the one source of what is there and holds the references: the index only
// mirrors its entries, and is rebuilt or updated whenever the table changes (an entry added, an
// entry's property replaced; a removal rebuilds it). Small tables (up to kLinearLimit entries) and
// huge ones (beyond kMaxIndexed) have no index: they are searched as before.
#pragma once

#include <typeinfo>
#include <vector>

#include "props/vx_property.h"
#include "props/vx_property_holder.h"

class cVXPropertyViewIndex {
public:
    using tTable = cVXPropertyHolder::tTable;

    static constexpr std::size_t kLinearLimit = 8;
    // The largest table indexed (its index at most 2^16 slots, 1 MiB).
    static constexpr std::size_t kMaxIndexed = 0x7FFF;

    // What a lookup found: the entry's property (null when absent) and whether that property is a
    // plain cVXProperty (never set for tables without an index).
    struct Hit {
        cIVXProperty* property;
        bool plain;
    };

    Hit Lookup(const tTable& table, uint32 id) const {
        if (!Indexed())
            return {cVXPropertyHolder::Find(table, id), false};
        return LookupIndexed(id);
    }

    // Whether the table has an index; when it has none, LookupIndexed may not be called.
    bool Indexed() const { return mMask != 0; }

    Hit LookupIndexed(uint32 id) const {
        const Slot* const slots = mSlots.data();
        for (uint32 i = Home(id);; i = (i + 1) & mMask) {
            const Slot& slot = slots[i];
            // A free slot's id may equal the id asked for; its null property then answers.
            if (slot.id == id || !slot.property)
                return {slot.property, slot.plain != 0};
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
        mMask = 0;
        if (table.size() <= kLinearLimit || table.size() > kMaxIndexed)
            return;
        const uint32 size = SlotsFor(table.size());
        mBits = 4;
        while ((uint32(1) << mBits) < size)
            ++mBits;
        mSlots.assign(size, Slot{});
        mMask = size - 1;
        for (const cVXPropertyHolder::PropertyData& entry : table)
            Place(entry);
    }

    // After an entry was inserted into the table at position `at`.
    void Inserted(const tTable& table, std::size_t at) {
        if (!Indexed() || table.size() > kMaxIndexed || mSlots.size() < SlotsFor(table.size())) {
            Rebuild(table);
            return;
        }
        Place(table[at]);
    }

    // After the entry at position `at` got another property object in place (same id, same
    // position): the slot follows the new object and its kind.
    void Replaced(const tTable& table, std::size_t at) {
        if (!Indexed())
            return;
        const cVXPropertyHolder::PropertyData& entry = table[at];
        for (uint32 i = Home(entry.id);; i = (i + 1) & mMask) {
            Slot& slot = mSlots[i];
            if (!slot.property)
                return;
            if (slot.id == entry.id) {
                slot = SlotFor(entry);
                return;
            }
        }
    }

    void ShrinkToFit() { mSlots.shrink_to_fit(); }

private:
    struct Slot {
        uint32 id = 0;
        uint32 plain = 0;                 // 1 when the property is exactly a cVXProperty
        cIVXProperty* property = nullptr; // borrowed from the table; null: a free slot
    };
    static constexpr uint32 kMaxSlots = 0x10000;
    static_assert(kMaxIndexed * 2 <= kMaxSlots, "the largest table must stay at most half full");

    // Slots for a table of the given size: at most half full (16 bytes a slot, so 32 to 64 bytes an
    // entry), where most ids still sit in their first slot; at most 2^16 slots.
    static uint32 SlotsFor(std::size_t entries) {
        uint32 size = 16;
        while (size < entries * 2 && size < kMaxSlots)
            size *= 2;
        return size;
    }

    static Slot SlotFor(const cVXPropertyHolder::PropertyData& entry) {
        return Slot{entry.id, IsPlain(entry.property) ? 1u : 0u, entry.property};
    }

    // The high half folded into the low, then one multiply whose top bits pick the slot.
    uint32 Home(uint32 id) const { return (id ^ (id >> 16)) * 0xC2B2AE35u >> (32 - mBits); }

    void Place(const cVXPropertyHolder::PropertyData& entry) {
        uint32 i = Home(entry.id);
        while (mSlots[i].property)
            i = (i + 1) & mMask;
        mSlots[i] = SlotFor(entry);
    }

    std::vector<Slot> mSlots;
    uint32 mMask = 0; // 0 while there is no index
    uint32 mBits = 4;
};
