// The random walk's stored form: a walk saved part way resumes with the same cells, and a stored walk
// that this class would never make is refused without touching the iterator.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "util/data/random_iterator.h"
#include "util/io/jn_mem_stream.h"

namespace {

using Cells = std::vector<std::pair<int32, int32>>;

Cells Rest(RandomIterator& it) {
    Cells out;
    int32 x = 0, z = 0;
    while (it.Next(x, z))
        out.emplace_back(x, z);
    return out;
}

std::vector<uint8> Stored(const RandomIterator& it) {
    cJNMemOStream out;
    EXPECT_TRUE(it.Write(out));
    return {out.GetData(), out.GetData() + out.GetSize()};
}

bool ReadInto(RandomIterator& it, const std::vector<uint8>& bytes) {
    cJNMemIStream in(bytes.data(), uint32(bytes.size()));
    return it.Read(in);
}

// Byte offsets of the stored fields.
constexpr size_t kState = 0, kPrime = 1, kRebuild = 2, kRight = 11, kCount = 19, kLength = 23;

void Put32(std::vector<uint8>& bytes, size_t at, int32 value) { std::memcpy(&bytes[at], &value, 4); }

TEST(RandomIteratorStoredForm, AWalkSavedPartWayResumesWithTheSameCells) {
    struct Case {
        cJNRect rect;
        bool prime;
        uint32 count;
    };
    // 1 cell; 1000 cells; the largest list a 256 x 256 map needs; prime walks at the end of the
    // stride table and one cell past it.
    const Case cases[] = {
        {{3, 4, 3, 4}, true, 1},           {{3, 4, 3, 4}, false, 1},         {{0, 0, 39, 24}, true, 1000},
        {{0, 0, 39, 24}, false, 1000},     {{0, 0, 255, 255}, false, 65536}, {{0, 0, 361, 359}, true, 130320},
        {{0, 0, 130443, 0}, true, 130444}, {{0, 0, 130444, 0}, true, 130445},
    };
    for (const Case& c : cases) {
        RandomIterator it;
        it.SetSeed(11);
        it.SetPrimeMode(c.prime);
        it.SetRect(c.rect);
        ASSERT_EQ(it.CellCount(), c.count);
        int32 x = 0, z = 0;
        for (uint32 i = 0; i < c.count / 3; ++i)
            ASSERT_TRUE(it.Next(x, z));
        const std::vector<uint8> bytes = Stored(it);
        RandomIterator copy;
        ASSERT_TRUE(ReadInto(copy, bytes)) << c.count;
        const Cells expected = Rest(it);
        const Cells resumed = Rest(copy);
        EXPECT_EQ(resumed, expected) << c.count;
        EXPECT_EQ(resumed.size(), c.count - c.count / 3) << c.count;
        // The whole pass still hands out every cell once.
        RandomIterator fresh;
        fresh.SetSeed(5);
        fresh.SetPrimeMode(c.prime);
        fresh.SetRect(c.rect);
        const Cells all = Rest(fresh);
        EXPECT_EQ(std::set(all.begin(), all.end()).size(), c.count) << c.count;
    }
}

TEST(RandomIteratorStoredForm, DamagedWalksAreRefusedAndLeaveTheIteratorAlone) {
    RandomIterator listWalk;
    listWalk.SetSeed(2);
    listWalk.SetPrimeMode(false);
    listWalk.SetRect({0, 0, 3, 3});
    const std::vector<uint8> list = Stored(listWalk);
    RandomIterator primeWalk;
    primeWalk.SetSeed(2);
    primeWalk.SetRect({0, 0, 39, 24});
    int32 x = 0, z = 0;
    primeWalk.Next(x, z);
    const std::vector<uint8> prime = Stored(primeWalk);

    struct Case {
        const char* what;
        const std::vector<uint8>* base;
        void (*damage)(std::vector<uint8>&);
    };
    const Case cases[] = {
        {"unknown state", &list, [](std::vector<uint8>& b) { b[kState] = 3; }},
        {"mode flag not 0 or 1", &list, [](std::vector<uint8>& b) { b[kPrime] = 7; }},
        {"rebuild flag not 0 or 1", &list, [](std::vector<uint8>& b) { b[kRebuild] = 2; }},
        {"count that does not fit the rectangle", &list, [](std::vector<uint8>& b) { Put32(b, kCount, 17); }},
        {"rectangle upside down", &list, [](std::vector<uint8>& b) { Put32(b, kRight, -1); }},
        {"list longer than the stream", &list, [](std::vector<uint8>& b) { Put32(b, kLength, 0x7FFFFFFF); }},
        {"list entry outside the rectangle", &list, [](std::vector<uint8>& b) { b[kLength + 4] = 9; }},
        {"list entry twice", &list, [](std::vector<uint8>& b) { std::memcpy(&b[kLength + 6], &b[kLength + 4], 2); }},
        {"list coordinates above 255", &list,
         [](std::vector<uint8>& b) {
             Put32(b, kRight, 256);
             Put32(b, kCount, 257 * 4);
         }},
        {"prime walk with a list", &prime, [](std::vector<uint8>& b) { Put32(b, kLength, 1); }},
        {"prime step not the stride for the count", &prime,
         [](std::vector<uint8>& b) { Put32(b, b.size() - 4, 1000); }},
        {"prime position past the count", &prime, [](std::vector<uint8>& b) { Put32(b, b.size() - 8, 1000); }},
        {"more cells handed out than there are", &prime,
         [](std::vector<uint8>& b) { Put32(b, b.size() - 12, 1001); }},
        {"truncated", &prime, [](std::vector<uint8>& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8> bytes = *c.base;
        c.damage(bytes);
        RandomIterator it;
        it.SetSeed(9);
        it.SetPrimeMode(false);
        it.SetRect({1, 1, 2, 2});
        EXPECT_FALSE(ReadInto(it, bytes)) << c.what;
        // Still the walk it was: four cells of its own rectangle.
        const Cells rest = Rest(it);
        EXPECT_EQ(rest.size(), 4u) << c.what;
        for (const auto& [cx, cz] : rest)
            EXPECT_TRUE(cx >= 1 && cx <= 2 && cz >= 1 && cz <= 2) << c.what;
    }
}

TEST(RandomIteratorStoredForm, AListWalkOutsideWhatSixteenBitsHoldIsNotWritten) {
    RandomIterator it;
    it.SetSeed(1);
    it.SetPrimeMode(false);
    it.SetRect({250, 0, 256, 1});
    cJNMemOStream out;
    EXPECT_FALSE(it.Write(out));
}

} // namespace
