// The occupant manager's cell store: lists that grow through every class of run (carved from shared
// blocks and cut from their tails, then a block of their own) keep their entries, whatever the other
// cells do meanwhile, and a store moved keeps its lists.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "occupants/manager/occupant_cell_store.h"

namespace {

using Cell = cVX9OccupantCellStore::Cell;

uintptr_t EntryOf(int32 cell, uint32 i) {
    return (uintptr_t(cell) << 32) | (uintptr_t(i) << 1) | 1u;
}

void ExpectList(const cVX9OccupantCellStore& store, int32 x, int32 z, int32 id, uint32 length) {
    const Cell& cell = store.At(x, z);
    ASSERT_EQ(cell.size(), length) << "cell " << id;
    for (uint32 i = 0; i < length; ++i)
        ASSERT_EQ(cell[i], EntryOf(id, i)) << "cell " << id << " entry " << i;
}

TEST(OccupantCellStore, ListsKeepTheirEntriesWhileTheyAndTheirNeighboursGrow) {
    cVX9OccupantCellStore store;
    ASSERT_FALSE(store.Made());
    store.Make();
    ASSERT_TRUE(store.Made());
    // One cell grows past the shared classes into a block of its own (2^17 entries), while 400 others
    // take runs of every smaller class, so the shared blocks fill, their tails are cut up and reused.
    constexpr int32 kSmall = 400;
    std::vector<uint32> lengths(kSmall + 1, 0);
    std::mt19937 rng(5);
    const auto at = [](int32 id) { return std::pair<int32, int32>(id / 192, id % 192); };
    for (uint32 round = 0; round < (uint32(1) << 17); ++round) {
        auto [bx, bz] = at(kSmall);
        store.Append(store.At(bx, bz), EntryOf(kSmall, lengths[kSmall]++));
        const int32 id = int32(rng() % kSmall);
        if (lengths[id] < 3000) {
            auto [x, z] = at(id);
            store.Append(store.At(x, z), EntryOf(id, lengths[id]++));
        }
    }
    for (int32 id = 0; id <= kSmall; ++id) {
        auto [x, z] = at(id);
        ExpectList(store, x, z, id, lengths[id]);
    }
    EXPECT_EQ(store.At(kSmall / 192, kSmall % 192).Capacity(), uint32(1) << 17);
    // Cells never written hold nothing.
    EXPECT_EQ(store.At(191, 191).size(), 0u);
    EXPECT_EQ(store.At(191, 191).Capacity(), 0u);

    // A released run goes to the next list of its class; the others stay as they were.
    auto [x0, z0] = at(0);
    Cell& first = store.At(x0, z0);
    const uintptr_t* run = first.Entries();
    const uint32 capacity = first.Capacity();
    store.Release(first);
    EXPECT_EQ(first.size(), 0u);
    Cell& fresh = store.At(100, 100);
    while (fresh.Capacity() < capacity)
        store.Append(fresh, EntryOf(9999, fresh.length));
    EXPECT_EQ(fresh.Entries(), run);
    for (int32 id = 1; id <= kSmall; ++id) {
        auto [x, z] = at(id);
        ExpectList(store, x, z, id, lengths[id]);
    }

    // Moved, the store takes its lists along and leaves none behind.
    cVX9OccupantCellStore moved(std::move(store));
    EXPECT_FALSE(store.Made());
    ASSERT_TRUE(moved.Made());
    for (int32 id = 1; id <= kSmall; ++id) {
        auto [x, z] = at(id);
        ExpectList(moved, x, z, id, lengths[id]);
    }
    cVX9OccupantCellStore assigned;
    assigned.Make();
    assigned.Append(assigned.At(3, 3), 42);
    assigned = std::move(moved);
    EXPECT_FALSE(moved.Made());
    EXPECT_EQ(assigned.At(3, 3).size(), 0u);
    auto [bx, bz] = at(kSmall);
    ExpectList(assigned, bx, bz, kSmall, lengths[kSmall]);
    assigned.Clear();
    EXPECT_FALSE(assigned.Made());
}

} // namespace
