// cVX9OccupantCellStore: the occupant manager's 192 x 192 cells and their lists of entries, in memory
// of the store's own.
//
// In a large city every filing, move and removal writes a list at a random place, so what costs is
// reaching the line, not the work done in it. Kept in the heap's 4 KiB pages, a million occupants'
// lists span thousands of pages, and nearly every such write also misses the address translation
// caches (the occupants themselves, touched at random, keep those full); the heap also gives the
// pages of a closed city back to the system, to be faulted in again by the next. So the cells and
// the lists lie in 2 MiB large blocks (vx9_large_blocks.h), backed with huge pages where the system
// grants them and kept for the next city when let go: the cell table at the start of the first
// block, the lists in runs of 8 << n entries (n the run's class) carved from the blocks one after
// another. A list that outgrows its run moves to one of the next class; a run let go is kept for the
// next list of its class. Runs of a megabyte or more are large blocks of their own.
//
// A cell is 16 bytes: its run's address (64-byte aligned) with the class in the low bits, the length
// of its list and the holes among it (the manager's entries of 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ground/types.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"

class cVX9OccupantCellStore {
public:
    // A list's first run holds this many entries.
    static constexpr uint32 kFirstEntries = 8;

    struct Cell {
        uintptr_t run = 0; // the run's address | its class; 0 while the cell has none
        uint32 length = 0; // entries in the list, holes among them
        uint32 holes = 0;

        uintptr_t* Entries() const { return reinterpret_cast<uintptr_t*>(run & ~uintptr_t(63)); }
        uint32 Capacity() const { return run ? kFirstEntries << (run & 63) : 0; }
        bool Empty() const { return length == holes; }
        uint32 Live() const { return length - holes; }
        // Read as a list, so that a walk sees entries appended while it runs (a filter it asks may
        // file occupants, which can move the list to a larger run).
        std::size_t size() const { return length; }
        uintptr_t operator[](std::size_t i) const { return Entries()[i]; }
    };

    cVX9OccupantCellStore() = default;
    ~cVX9OccupantCellStore() { Clear(); }
    cVX9OccupantCellStore(cVX9OccupantCellStore&& other) noexcept { Swap(other); }
    cVX9OccupantCellStore& operator=(cVX9OccupantCellStore&& other) noexcept {
        if (this != &other) {
            Clear();
            Swap(other);
        }
        return *this;
    }
    cVX9OccupantCellStore(const cVX9OccupantCellStore&) = delete;
    cVX9OccupantCellStore& operator=(const cVX9OccupantCellStore&) = delete;

    // Whether the cells are there (Make has been called since the last Clear).
    bool Made() const { return mCells != nullptr; }
    // Every cell, empty (throws std::bad_alloc when there is no memory). Made() must be false.
    void Make();
    // Lets go of the cells and all their memory.
    void Clear() noexcept;

    Cell& At(int32 x, int32 z) {
        return mCells[static_cast<std::size_t>(x) * kVX9OccupantManagerWorldCells + z];
    }
    const Cell& At(int32 x, int32 z) const {
        return mCells[static_cast<std::size_t>(x) * kVX9OccupantManagerWorldCells + z];
    }

    // Puts the entry last in the cell's list (throws std::bad_alloc when there is no memory, the
    // list then as it was).
    void Append(Cell& cell, uintptr_t entry) {
        if (cell.length == cell.Capacity())
            Grow(cell);
        uintptr_t* const entries = cell.Entries();
        entries[cell.length++] = entry;
        // A line filled, the list's next line is asked for: in a large city a cell's next entry
        // comes long after this one, its line is then seldom in the caches, and the manager's lock
        // would make the call wait for it. (Runs start on a line.)
        if (cell.length % kEntriesPerLine == 0 && cell.length < cell.Capacity())
            __builtin_prefetch(entries + cell.length, 1);
    }
    // Gives the cell's run back; the cell has no list.
    void Release(Cell& cell) noexcept;

private:
    // Classes up to this one are carved from the shared blocks; larger runs are blocks of their own.
    static constexpr uint32 kLastSharedClass = 13;
    static constexpr uint32 kLastClass = 28; // 2^31 entries: a list's length is a uint32
    static constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
    static constexpr uint32 kEntriesPerLine = 64 / sizeof(uintptr_t);

    static std::size_t RunBytes(uint32 runClass) { return (std::size_t(kFirstEntries) * 8) << runClass; }
    void Grow(Cell& cell);
    uintptr_t* TakeRun(uint32 runClass);
    void GiveRun(uintptr_t* run, uint32 runClass) noexcept;
    void Swap(cVX9OccupantCellStore& other) noexcept;

    Cell* mCells = nullptr;     // at the start of mBlocks[0]
    std::vector<void*> mBlocks; // the shared blocks, kBlockBytes each
    char* mNext = nullptr;      // where the next run is carved from the last block
    char* mEnd = nullptr;       // the last block's end
    // The runs let go, by class: each holds the address of the next in its first entry.
    uintptr_t* mFree[kLastSharedClass + 1] = {};
};
