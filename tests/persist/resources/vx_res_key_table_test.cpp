#include <gtest/gtest.h>

#include <vector>

#include "persist/resources/vx_res_key_enumerator.h"
#include "persist/resources/vx_res_key_table.h"
#include "util/data/jn_variant.h"
#include "util/io/jn_mem_stream.h"

namespace {

const std::vector<uint8> kTwoKeys = {
    0x02, 0x00, 0x00, 0x00,                                                 // count
    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, // (1, 2, 3)
    0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, // (4, 5, 6)
};

std::vector<cKWPersistResourceKey> Entries(const cVXResKeyTable& table) {
    std::vector<cKWPersistResourceKey> out;
    for (uint32 i = 0; i < table.Size(); ++i) {
        cKWPersistResourceKey key;
        EXPECT_TRUE(table.GetEntry(i, key));
        out.push_back(key);
    }
    return out;
}

} // namespace

TEST(ResKeyTable, WritesTypeGroupInstanceAndReadsBack) {
    cVXResKeyTable table;
    table.AddEntry({1, 2, 3});
    table.AddEntry({4, 5, 6});
    cJNMemOStream out;
    ASSERT_TRUE(table.Write(out));
    EXPECT_EQ(std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize()), kTwoKeys);

    cVXResKeyTable back;
    back.AddEntry({9, 9, 9});
    cJNMemIStream in(kTwoKeys.data(), uint32(kTwoKeys.size()));
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(Entries(back), (std::vector<cKWPersistResourceKey>{{1, 2, 3}, {4, 5, 6}}));
}

TEST(ResKeyTable, TruncatedOrOversizedTablesAreRefused) {
    std::vector<std::vector<uint8>> bad = {
        {},                                                       // no count
        {0x02, 0x00},                                             // half a count
        std::vector<uint8>(kTwoKeys.begin(), kTwoKeys.end() - 1), // last key one byte short
        {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00},         // a count no stream of this size holds
    };
    for (const auto& bytes : bad) {
        cVXResKeyTable table;
        table.AddEntry({7, 8, 9});
        cJNMemIStream in(bytes.data(), uint32(bytes.size()));
        EXPECT_FALSE(table.Read(in)) << bytes.size();
        EXPECT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{7, 8, 9}})) << bytes.size();
    }
}

TEST(ResKeyTable, PropertyFormIsGroupTypeInstance) {
    cVXResKeyTable table;
    const uint32 values[] = {10, 20, 30, 40};
    cJNVariant value;
    value.RefUint32(values, 4);
    ASSERT_TRUE(table.AddEntries(&value));
    EXPECT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{20, 10, 30}}));

    cJNVariant notArray;
    notArray.SetValUint32(5);
    EXPECT_FALSE(table.AddEntries(&notArray));
    EXPECT_EQ(table.Size(), 1u);
}

TEST(ResKeyTable, EditingOperations) {
    cVXResKeyTable table;
    table.SetEntry(5, {1, 1, 1});
    EXPECT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{}, {}, {}, {}, {}, {1, 1, 1}}));

    table.Clear();
    table.AddEntry({1, 2, 3});
    table.AddEntry({4, 5, 6});
    table.AddEntry({1, 2, 3});
    EXPECT_TRUE(table.RemoveEntry(cKWPersistResourceKey{1, 2, 3}));
    EXPECT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{4, 5, 6}, {1, 2, 3}}));
    EXPECT_FALSE(table.RemoveEntry(cKWPersistResourceKey{7, 7, 7}));
    EXPECT_FALSE(table.RemoveEntry(2u));
    EXPECT_TRUE(table.RemoveEntry(0u));
    EXPECT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{1, 2, 3}}));
    cKWPersistResourceKey key;
    EXPECT_FALSE(table.GetEntry(1, key));
    EXPECT_TRUE(table.IsExplicit());
    EXPECT_EQ(table.GetKWCLSID(), 0x67336285u);

    auto* counted = new cVXResKeyTable;
    void* face = nullptr;
    ASSERT_TRUE(counted->QueryInterface(kIKWSerializableIID, &face));
    EXPECT_EQ(static_cast<cIKWSerializable*>(face)->GetKWCLSID(), 0x67336285u);
    EXPECT_FALSE(counted->QueryInterface(0x12345678, &face));
    counted->Release();
}

// SetEntry grows a table only up to its limit; past it, and at an index near 2^32, the table is
// left as it was rather than filled with billions of zero keys. Inside a table of any size an
// entry is still replaced.
TEST(ResKeyTable, SetEntryRefusesToGrowPastItsLimit) {
    cVXResKeyTable table;
    table.AddEntry({1, 2, 3});
    for (uint32 index : {kVXResKeyTableMaxGrowth, kVXResKeyTableMaxGrowth + 1, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        ASSERT_FALSE(table.SetEntry(index, {4, 5, 6})) << index;
        ASSERT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{1, 2, 3}})) << index;
    }
    ASSERT_TRUE(table.SetEntry(kVXResKeyTableMaxGrowth - 1, {4, 5, 6}));
    EXPECT_EQ(table.Size(), kVXResKeyTableMaxGrowth);
    cKWPersistResourceKey key;
    ASSERT_TRUE(table.GetEntry(kVXResKeyTableMaxGrowth - 1, key));
    EXPECT_EQ(key, (cKWPersistResourceKey{4, 5, 6}));
    ASSERT_TRUE(table.GetEntry(1, key));
    EXPECT_EQ(key, cKWPersistResourceKey{});

    table.AddEntry({7, 8, 9});
    EXPECT_TRUE(table.SetEntry(kVXResKeyTableMaxGrowth, {1, 1, 1})) << "an entry the table has";
    ASSERT_TRUE(table.GetEntry(kVXResKeyTableMaxGrowth, key));
    EXPECT_EQ(key, (cKWPersistResourceKey{1, 1, 1}));
}

// Resize grows a table with zero keys up to the same limit as SetEntry; a size past it (one near
// 2^32 would be tens of gigabytes of keys) leaves the table as it was. Shrinking always works.
TEST(ResKeyTable, ResizeRefusesToGrowPastTheLimit) {
    cVXResKeyTable table;
    table.AddEntry({1, 2, 3});
    for (uint32 n : {kVXResKeyTableMaxGrowth + 1, 0xFFFFFFFFu}) {
        ASSERT_FALSE(table.Resize(n)) << n;
        ASSERT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{1, 2, 3}})) << n;
    }
    ASSERT_TRUE(table.Resize(kVXResKeyTableMaxGrowth));
    EXPECT_EQ(table.Size(), kVXResKeyTableMaxGrowth);
    ASSERT_TRUE(table.Resize(2));
    EXPECT_EQ(Entries(table), (std::vector<cKWPersistResourceKey>{{1, 2, 3}, {}}));
}

TEST(ResKeyEnumerator, NextSkipResetAndClone) {
    cVXResKeyTable table;
    table.AddEntry({1, 0, 0});
    table.AddEntry({2, 0, 0});
    table.AddEntry({3, 0, 0});
    cIVXResKeyEnumerator* e = nullptr;
    ASSERT_TRUE(table.CreateEnumerator(&e));
    table.Clear(); // the enumerator keeps its own copy

    cKWPersistResourceKey* keys[2] = {};
    uint32 fetched = 0;
    EXPECT_TRUE(e->Next(2, keys, fetched));
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(keys[1]->mType, 2u);
    EXPECT_FALSE(e->Next(2, keys, fetched));
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(keys[0]->mType, 3u);

    cIVXResKeyEnumerator* clone = nullptr;
    ASSERT_TRUE(e->Clone(&clone));
    EXPECT_TRUE(clone->Next(1, keys, fetched));
    EXPECT_EQ(keys[0]->mType, 1u);
    EXPECT_TRUE(e->Reset());
    EXPECT_FALSE(e->Skip(3)); // landing on the end does not move
    EXPECT_TRUE(e->Skip(2));
    EXPECT_TRUE(e->Next(1, keys, fetched));
    EXPECT_EQ(keys[0]->mType, 3u);
    clone->Release();
    e->Release();

    cVXResKeyTable one;
    one.AddEntry({1, 1, 1});
    ASSERT_TRUE(one.CreateEnumerator(&e));
    EXPECT_FALSE(e->Skip(1));
    e->Release();
}
