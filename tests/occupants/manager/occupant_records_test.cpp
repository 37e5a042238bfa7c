// The occupant manager's record table: grown one record at a time through every size (the large
// ones cleared as their records move in), reserved ahead, and erased from, it finds exactly the
// records it holds, with the box and places each was given, for addresses spread as the heap
// spreads occupants and for the crowded cases: every record in one stretch of memory, and
// stretches whose runs start in the table's last slots and so wrap around its end.
//
// The table only compares the addresses and asks for their lines, so the occupants here are
// addresses alone, never touched.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "occupants/manager/occupant_records.h"

namespace {

cIVX9Occupant* At(uint64 address) {
    return reinterpret_cast<cIVX9Occupant*>(static_cast<uintptr_t>(address));
}

// Stretches (64 KiB of memory) whose hashed start lies in the last 1/128 of a table of any size.
std::vector<uint64> StretchesStartingAtTheEnd(size_t count) {
    std::vector<uint64> found;
    for (uint64 stretch = 1; found.size() < count; ++stretch)
        if (((stretch * 0x9E3779B97F4A7C15ull) >> 57) == 127)
            found.push_back(stretch);
    return found;
}

struct Pattern {
    const char* name;
    std::vector<uint64> addresses;
};

std::vector<Pattern> Patterns() {
    std::vector<Pattern> patterns;
    std::mt19937_64 rng(3);
    {
        // As the heap gives out occupants: runs of neighbours a little apart, the runs scattered.
        Pattern p{"heap-like", {}};
        uint64 at = 0x5500'0000'0000ull;
        while (p.addresses.size() < 60000) {
            if (rng() % 64 == 0)
                at += (rng() % (uint64(1) << 30)) * 16;
            at += 16 * (1 + rng() % 20);
            p.addresses.push_back(at);
        }
        patterns.push_back(std::move(p));
    }
    {
        // Everywhere below 2^48.
        Pattern p{"random", {}};
        for (int i = 0; i < 60000; ++i)
            p.addresses.push_back((rng() & 0x0000'FFFF'FFFF'FFF0ull) | 0x10);
        patterns.push_back(std::move(p));
    }
    {
        // Every record in a few stretches, two slots' steps apart: long runs of full slots where
        // the runs of neighbouring stretches overlap.
        Pattern p{"dense", {}};
        for (uint64 i = 0; i < 30000; ++i)
            p.addresses.push_back(0x7000'0000'0000ull + i * 32);
        patterns.push_back(std::move(p));
    }
    {
        // Stretches that start at the table's end, their runs wrapping around to its start and
        // crowding each other there, among others anywhere.
        Pattern p{"wrapping", {}};
        for (uint64 stretch : StretchesStartingAtTheEnd(4))
            for (uint64 i = 0; i < 4096; i += 4)
                p.addresses.push_back((stretch << 16) + i * 16);
        for (int i = 0; i < 20000; ++i)
            p.addresses.push_back((rng() & 0x0000'FFFF'FFFF'FFF0ull) | 0x10);
        patterns.push_back(std::move(p));
    }
    return patterns;
}

cVX9OccupantRecord RecordOf(uint64 address) {
    return {At(address),
            {uint8(address >> 4), uint8(address >> 12), uint8(address >> 20), uint8(address >> 28)},
            {uint32(address >> 8), uint32(address >> 9), uint32(address >> 10), uint32(address >> 11),
             uint32(address >> 12)}};
}

void ExpectHolds(cVX9OccupantRecords& records, const std::unordered_map<uint64, bool>& held,
                 const char* pattern) {
    size_t count = 0;
    for (const auto& [address, in] : held) {
        cVX9OccupantRecord* found = records.Find(At(address));
        if (!in) {
            ASSERT_EQ(found, nullptr) << pattern << " " << std::hex << address;
            continue;
        }
        ++count;
        ASSERT_NE(found, nullptr) << pattern << " " << std::hex << address;
        const cVX9OccupantRecord want = RecordOf(address);
        ASSERT_EQ(found->occupant, want.occupant) << pattern;
        ASSERT_EQ(std::vector<uint8>(found->box, found->box + 4), std::vector<uint8>(want.box, want.box + 4))
            << pattern;
        ASSERT_EQ(std::vector<uint32>(std::begin(found->places), std::end(found->places)),
                  std::vector<uint32>(std::begin(want.places), std::end(want.places)))
            << pattern;
    }
    EXPECT_EQ(records.size(), count) << pattern;
}

TEST(OccupantRecords, FindsWhatItHoldsThroughGrowthAndErasure) {
    for (const Pattern& pattern : Patterns()) {
        // Grown twice, the second time in the blocks the first table let go (they still hold its
        // records), then reserved at once.
        for (const bool reserved : {false, false, true}) {
            SCOPED_TRACE(reserved ? "reserved" : "grown");
            cVX9OccupantRecords records;
            if (reserved)
                records.Reserve(pattern.addresses.size());
            std::unordered_map<uint64, bool> held;
            // Checked at a few sizes on the way, each past another doubling.
            size_t nextCheck = 5000;
            for (uint64 address : pattern.addresses) {
                records.Insert(At(address)) = RecordOf(address);
                held[address] = true;
                if (held.size() == nextCheck) {
                    ExpectHolds(records, held, pattern.name);
                    nextCheck *= 3;
                }
            }
            ExpectHolds(records, held, pattern.name);

            // Every third out, then back in with more: the table grows again over the shifted slots.
            for (size_t i = 0; i < pattern.addresses.size(); i += 3) {
                ASSERT_TRUE(records.Erase(At(pattern.addresses[i]))) << pattern.name;
                held[pattern.addresses[i]] = false;
            }
            EXPECT_FALSE(records.Erase(At(pattern.addresses[0]))) << pattern.name;
            ExpectHolds(records, held, pattern.name);
            for (size_t i = 0; i < pattern.addresses.size(); i += 3) {
                const uint64 address = pattern.addresses[i];
                records.Insert(At(address)) = RecordOf(address);
                held[address] = true;
                const uint64 more = address + (uint64(1) << 40);
                records.Insert(At(more)) = RecordOf(more);
                held[more] = true;
            }
            ExpectHolds(records, held, pattern.name);
        }
    }
}

} // namespace
