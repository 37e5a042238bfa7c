// cVX9OccupantRecords: the occupant manager's record of each filed occupant (the box it is filed
// under and where the places of its entries are), kept in an open hash table keyed by the
// occupant's address.
//
// The records themselves are the slots (32 bytes: the occupant, its box, its places; linear probing,
// at most half full, erasing by shifting the following slots back), so finding an occupant's record
// reads one slot. Nothing outside refers to a slot: a record is always found afresh by its occupant.
// The table is only ever asked, never walked: nothing depends on the order of the addresses.
//
// Where a record's search starts follows the occupant's address: the occupants within one 64 KiB
// stretch of memory have theirs in one run of slots, in the order of their addresses (a slot for
// every 16 bytes), and each stretch starts its run at a place of its own, chosen by a hash of the
// stretch. Occupants made one after another lie together, so filing them writes the table in order
// rather than at random places; a table smaller than a run wraps the run around.
//
// In a large city the slot an occupant's record lies in is seldom in the processor's caches, and
// the manager's lock makes each call wait for it in turn. Prefetch asks for that slot before the
// lock is taken, while the caller's own touch of the occupant is still under way: the table's place
// and size are mirrored in relaxed atomics for it, so it may run on any thread; an address from a
// table that has just moved is only a wasted prefetch, never a read.
//
// A box of up to five cells (nearly every occupant) keeps the places of its entries in its record:
// a move or removal in a large city then waits for the record's line and goes straight on to the
// entries, where a place kept apart cost a further miss in between (at a million occupants, moves
// in a random order took some 8 % less time). The slot is twice the size that a place kept
// apart needs, so the table is twice as large.
//
// The table lies in large blocks (vx9_large_blocks.h): at a million occupants it holds 64 MiB, and
// looked up at random places in 4 KiB pages nearly every lookup would also miss the address
// translation caches; huge pages keep it within their reach, and a table let go (a city closed, a
// table grown) is kept for the next one instead of being faulted in again.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "ground/types.h"
#include "persist/savegame/vx9_large_blocks.h"

class cIVX9Occupant;

struct alignas(32) cVX9OccupantRecord {
    // Boxes of up to this many cells keep the places of their entries here.
    static constexpr uint32 kPlacesKept = 5;

    cIVX9Occupant* occupant; // null: a free slot
    uint8 box[4];            // minimum x, minimum z, maximum x, maximum z (world cells, inclusive)
    // The places of the entries in the box's cells (x-major) when there are at most kPlacesKept of
    // them; for a larger box, places[0] is where its run of places starts in the pool.
    uint32 places[kPlacesKept];

    bool IsSingleCell() const { return box[2] == box[0] && box[3] == box[1]; }
    uint32 Area() const { return uint32(box[2] - box[0] + 1) * uint32(box[3] - box[1] + 1); }
    bool KeepsPlaces() const { return Area() <= kPlacesKept; }
};
static_assert(sizeof(cVX9OccupantRecord) == 32, "a record is half a line, and never straddles two");

class cVX9OccupantRecords {
public:
    cVX9OccupantRecords() = default;
    cVX9OccupantRecords(const cVX9OccupantRecords&) = delete;
    cVX9OccupantRecords& operator=(const cVX9OccupantRecords&) = delete;
    cVX9OccupantRecords& operator=(cVX9OccupantRecords&& other) noexcept {
        mSlots = std::move(other.mSlots);
        mCount = std::exchange(other.mCount, 0);
        mMask = std::exchange(other.mMask, 0);
        mShift = std::exchange(other.mShift, 64);
        other.mSlots.clear();
        Publish();
        other.Publish();
        return *this;
    }

    std::size_t size() const { return mCount; }

    // Asks for the line of the slot where the occupant's record starts its search.
    void Prefetch(const cIVX9Occupant* occupant) const {
        const uintptr_t base = mHintBase.load(std::memory_order_relaxed);
        const uint32 shift = mHintShift.load(std::memory_order_relaxed);
        if (base == 0 || shift >= 64)
            return;
        __builtin_prefetch(
            reinterpret_cast<const void*>(base + HomeOf(occupant, shift) * sizeof(cVX9OccupantRecord)));
    }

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
        slot = cVX9OccupantRecord{occupant, {}, {}};
        ++mCount;
        return slot;
    }

    // Room for `count` records in all without growing: the table takes at once the size that
    // filing them one by one would grow it to.
    void Reserve(std::size_t count) {
        std::size_t size = mSlots.empty() ? 64 : mSlots.size();
        while (count * 2 > size)
            size *= 2;
        if (size > mSlots.size())
            Rehash(size);
    }

    // Drops the occupant's record; false when it had none.
    bool Erase(const cIVX9Occupant* occupant) {
        cVX9OccupantRecord* found = Find(occupant);
        if (!found)
            return false;
        EraseAt(*found);
        return true;
    }

    // Drops a record Find gave (and nothing has moved since), without looking for it again.
    void EraseAt(cVX9OccupantRecord& record) {
        std::size_t hole = static_cast<std::size_t>(&record - mSlots.data());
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
    }

    void Clear() {
        mSlots.clear();
        mCount = 0;
        mMask = 0;
        mShift = 64;
        Publish();
    }

private:
    // Slots made by resize are left as they come (a growing table clears its new slots itself).
    struct SlotAllocator : cVX9LargeBlockAllocator<cVX9OccupantRecord> {
        template <typename U> struct rebind {
            using other = std::conditional_t<std::is_same_v<U, cVX9OccupantRecord>, SlotAllocator,
                                             cVX9LargeBlockAllocator<U>>;
        };
        template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <typename U, typename... Args> void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using Slots = std::vector<cVX9OccupantRecord, SlotAllocator>;

    // The home slot in a table of 2^(64 - shift) slots: the stretch's start, plus the address's
    // 16-byte step within the stretch (runs of at most half the table, so that the runs of a small
    // table's stretches overlap rather than each covering it whole).
    static std::size_t HomeOf(const cIVX9Occupant* occupant, uint32 shift) {
        const uint64 address = static_cast<uint64>(reinterpret_cast<uintptr_t>(occupant));
        const uint32 bits = 64 - shift;
        const uint32 runBits = bits - 1 < 12 ? bits - 1 : 12;
        const uint64 start = ((address >> 16) * 0x9E3779B97F4A7C15ull) >> shift;
        return static_cast<std::size_t>((start + ((address >> 4) & ((uint64(1) << runBits) - 1))) &
                                        ((uint64(1) << bits) - 1));
    }
    std::size_t Home(const cIVX9Occupant* occupant) const { return HomeOf(occupant, mShift); }

    cVX9OccupantRecord& FreeSlotFor(const cIVX9Occupant* occupant) {
        std::size_t i = Home(occupant);
        while (mSlots[i].occupant)
            i = (i + 1) & mMask;
        return mSlots[i];
    }

    // How far ahead a growing table's move asks for new slots, and from what size of the old table.
    static constexpr std::size_t kRehashAhead = 128;
    static constexpr std::size_t kRehashAheadFrom = std::size_t(4) << 20;
    // From this many slots of the old table on, both tables have runs of 2^12 slots, and the new
    // table is cleared as the move reaches it (below). The slots cleared at once, and how far the
    // clearing runs ahead of twice the old slot being moved.
    static constexpr std::size_t kClearAsMovedFrom = std::size_t(1) << 15;
    static constexpr std::size_t kClearStep = 256;
    static constexpr std::size_t kClearAhead = 512;
    static constexpr std::size_t kClearedTail = std::size_t(2) << 12;

    void Grow() { Rehash(mSlots.empty() ? 64 : mSlots.size() * 2); }

    // Moves the records into a table of `size` slots (a power of two, larger than the one now).
    // The new table is made before the old one is let go of: when there is no memory for it
    // (std::bad_alloc), the records stay as they were.
    void Rehash(std::size_t size) {
        const bool doubling = mSlots.size() >= kClearAsMovedFrom && size == mSlots.size() * 2;
        Slots old;
        if (doubling)
            old.resize(size); // not cleared: MoveIntoDouble clears it
        else
            old.assign(size, cVX9OccupantRecord{nullptr, {}, {}});
        old.swap(mSlots);
        mMask = size - 1;
        mShift = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            --mShift;
        if (doubling)
            MoveIntoDouble(old);
        else
            MoveInto(old);
        Publish();
    }

    // The move into a table cleared whole.
    void MoveInto(const Slots& old) {
        // The old records are read in order, but their new slots lie scattered over a window of the
        // new table as wide as a run. In a table larger than the caches each would wait for its line
        // in turn (at a million occupants, moving half a million records took 6 ms of the fill's
        // 100): there the slot of the record kRehashAhead old slots on is asked for first, so that
        // those waits overlap. A smaller table is mostly in the caches, and asking costs more than
        // it saves.
        const std::size_t oldSize = old.size();
        std::size_t i = 0;
        if (oldSize * sizeof(cVX9OccupantRecord) >= kRehashAheadFrom)
            for (; i + kRehashAhead < oldSize; ++i) {
                if (old[i + kRehashAhead].occupant)
                    __builtin_prefetch(&mSlots[Home(old[i + kRehashAhead].occupant)], 1);
                if (old[i].occupant)
                    FreeSlotFor(old[i].occupant) = old[i];
            }
        for (; i < oldSize; ++i)
            if (old[i].occupant)
                FreeSlotFor(old[i].occupant) = old[i];
    }

    // The move into a table twice the size. A record's home there is twice its home here, less its
    // step within its run (its stretch's start doubles, the step stays), give or take a slot: the
    // records of old slot i land behind new slot 2i + 2, most within a run of it, those wrapped
    // around the table's end in its last run. So the new table is cleared as the move comes to it,
    // a little ahead of it, and its last two runs first, and the lines being written are the ones
    // just cleared: clearing it whole first and then scattering the records over it read each line
    // back from memory (at 10^5 occupants the 4 MiB table had left the L2 cache by then).
    //
    // Only a clear slot is ever read: a slot is clear below `cleared` and from `tail` on, and a
    // search for a free slot that comes to `cleared` clears further first, so where the records
    // land decides only what the move costs.
    void MoveIntoDouble(const Slots& old) {
        const std::size_t size = mSlots.size();
        const std::size_t tail = size - kClearedTail;
        std::size_t cleared = 0;
        const auto clearTo = [&](std::size_t to) {
            to = std::min((to + kClearStep - 1) & ~(kClearStep - 1), tail);
            if (to > cleared) {
                ClearSlots(cleared, to);
                cleared = to;
            }
        };
        ClearSlots(tail, size);
        for (std::size_t first = 0; first < old.size(); first += kClearStep / 2) {
            const std::size_t last = std::min(first + kClearStep / 2, old.size());
            clearTo(2 * last + kClearAhead);
            for (std::size_t i = first; i < last; ++i) {
                if (!old[i].occupant)
                    continue;
                std::size_t j = Home(old[i].occupant);
                for (;; j = (j + 1) & mMask) {
                    if (j >= cleared && j < tail)
                        clearTo(j + 1);
                    if (!mSlots[j].occupant)
                        break;
                }
                mSlots[j] = old[i];
            }
        }
        clearTo(tail);
    }

    // Frees slots [from, to) (a free slot is all zero bytes).
    void ClearSlots(std::size_t from, std::size_t to) {
        std::memset(static_cast<void*>(mSlots.data() + from), 0, (to - from) * sizeof(cVX9OccupantRecord));
    }

    void Publish() {
        mHintBase.store(reinterpret_cast<uintptr_t>(mSlots.data()), std::memory_order_relaxed);
        mHintShift.store(mShift, std::memory_order_relaxed);
    }

    Slots mSlots;
    std::size_t mCount = 0;
    std::size_t mMask = 0;
    uint32 mShift = 64;
    std::atomic<uintptr_t> mHintBase{0};
    std::atomic<uint32> mHintShift{64};
};
