#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "persist/records/kw_persist_db_variant_type.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/ram_record.h"

namespace {

using Key = cKWPersistResourceKey;

// A segment held by the test with one reference.
struct SegmentFixture : testing::Test {
    SegmentFixture() {
        segment = new cRamSegment();
        segment->AddRef();
        segment->mRecords[{1, 2, 3}] = {10, 20, 30};
    }
    ~SegmentFixture() override { segment->Release(); }
    cRamSegment* segment;
};

TEST_F(SegmentFixture, CloseRecordThroughThePointerAddress) {
    cIKWPersistDBRecord* rec = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord({4, 5, 6}, &rec));
    ASSERT_TRUE(rec->SetFieldVoid("\x07\x08", 2));
    rec->AddRef(); // a second holder, to watch the count
    cIKWPersistDBRecord* const before = rec;
    ASSERT_TRUE(segment->CloseRecord(&rec));
    EXPECT_EQ(rec, before);        // the variable still holds the old value
    EXPECT_EQ(rec->Release(), 0u); // only the second holder's reference was left
    EXPECT_EQ(segment->mRecords[Key(4, 5, 6)], (std::vector<uint8>{7, 8}));
    EXPECT_EQ(segment->GetRefCount(), 1u); // the record gave its segment reference back
}

TEST_F(SegmentFixture, FailedCloseKeepsTheCallersReference) {
    cIKWPersistDBRecord* rec = nullptr;
    ASSERT_TRUE(segment->OpenRecord({1, 2, 3}, &rec, kKWPersistOpenModeRead));
    segment->mFailCloses = true;
    EXPECT_FALSE(segment->CloseRecord(&rec));
    EXPECT_EQ(rec->AddRef(), 2u);
    rec->Release();
    segment->mFailCloses = false;
    EXPECT_TRUE(segment->AbortRecord(&rec));
    EXPECT_EQ(segment->mAborts, 1);
    EXPECT_EQ(segment->GetRefCount(), 1u);
}

TEST_F(SegmentFixture, RecordClosesOnceThroughItsOwnClose) {
    cIKWPersistDBRecord* rec = nullptr;
    ASSERT_TRUE(segment->OpenRecord({1, 2, 3}, &rec, kKWPersistOpenModeRead | kKWPersistOpenModeWrite));
    EXPECT_EQ(segment->GetRefCount(), 2u);
    EXPECT_TRUE(rec->Close());
    EXPECT_EQ(segment->GetRefCount(), 1u);
    EXPECT_FALSE(rec->Close());
    EXPECT_EQ(segment->mCloses, 1);
    rec->Release();
}

TEST(DBRecord, CloseWithoutSegmentFailsAndKeyAndFlagsAreKept) {
    auto* rec = new cRamRecord({}, true, {9, 8, 7});
    rec->AddRef();
    EXPECT_FALSE(rec->Close());
    EXPECT_EQ(rec->GetKey(), Key(9, 8, 7));
    rec->SetAccessFlags(0x10001);
    EXPECT_EQ(rec->GetAccessFlags(), 1);
    rec->SetKey({1, 1, 1});
    EXPECT_EQ(rec->GetKey(), Key(1, 1, 1));
    EXPECT_EQ(rec->Release(), 0u);
}

TEST_F(SegmentFixture, ReadAndWriteWholeRecords) {
    uint32 size = 0;
    EXPECT_EQ(segment->ReadRecord({1, 2, 3}, nullptr, size), 3u);
    EXPECT_EQ(size, 0u);
    uint8 buffer[2];
    size = 2;
    EXPECT_EQ(segment->ReadRecord({1, 2, 3}, buffer, size), 2u);
    EXPECT_EQ(buffer[1], 20);
    EXPECT_EQ(segment->ReadRecord({9, 9, 9}, buffer, size), kJNInvalidSize);
    EXPECT_TRUE(segment->WriteRecord({9, 9, 9}, "ab", 2));
    EXPECT_TRUE(segment->TestForRecord({9, 9, 9}));
    EXPECT_EQ(segment->GetRecordSize({9, 9, 9}), 2u);
    EXPECT_TRUE(segment->DeleteRecord({9, 9, 9}));
    EXPECT_EQ(segment->GetRecordSize({9, 9, 9}), kJNInvalidSize);
}

TEST(DBSegment, KeyListOfAllKeys) {
    auto* segment = new cRamSegment();
    segment->AddRef();
    cKWPersistResourceKeyList list;
    EXPECT_FALSE(segment->GetResourceKeyList(list));
    segment->mRecords[{1, 0, 0}];
    EXPECT_TRUE(segment->GetResourceKeyList(list));
    EXPECT_EQ(list.Size(), 1u);
    segment->Release();
}

TEST(DBSegment, ReleaseToZeroRunsFinalRelease) {
    bool destroyed = false;
    auto* segment = new cRamSegment();
    segment->mDestroyedFlag = &destroyed;
    segment->AddRef();
    void* face = nullptr;
    ASSERT_TRUE(segment->QueryInterface(kIKWPersistDBSegmentIID, &face));
    EXPECT_EQ(segment->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(segment->QueryInterface(kIKWPersistDBRecordIID, &face));
    EXPECT_EQ(segment->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST_F(SegmentFixture, LockIsRecursiveAndHoldsOffOtherThreads) {
    ASSERT_TRUE(segment->Lock());
    // The holder itself goes through record operations without blocking.
    EXPECT_TRUE(segment->TestForRecord({1, 2, 3}));
    std::atomic<bool> done{false};
    std::thread other([&] {
        segment->TestForRecord({1, 2, 3});
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    ASSERT_TRUE(segment->Unlock());
    other.join();
    EXPECT_TRUE(done.load());
}

TEST_F(SegmentFixture, ReferencesAreTakenWithoutTheSegmentsLock) {
    // Holders of other locks (the resource manager's segment list) take and give up segment
    // references; if that waited for the segment's lock, a thread holding the segment's lock and
    // calling into such a holder would close a cycle. With the lock held here, another thread's
    // AddRef and Release must finish.
    ASSERT_TRUE(segment->Lock());
    std::atomic<bool> done{false};
    std::thread other([&] {
        segment->AddRef();
        segment->Release();
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool finished = done.load();
    ASSERT_TRUE(segment->Unlock());
    other.join();
    EXPECT_TRUE(finished) << "AddRef/Release waited for the segment's lock";
    EXPECT_EQ(segment->GetRefCount(), 1u);
}

TEST(VariantTypeCodes, TableAndArrayBit) {
    struct Case {
        uint32 type, code;
    };
    const Case cases[] = {
        {0, 0},
        {1, 11},
        {2, 1},
        {3, 5},
        {4, 2},
        {5, 6},
        {6, 3},
        {7, 7},
        {8, 4},
        {9, 8},
        {10, 9},
        {11, 10},
        {12, 17},
        {13, 16},
        {14, 12},
        {15, 18},
        {16, 13},
        {17, 14},
        {18, 15},
        {19, 19},
        {0x800E, 0x800C},
        {0x8002, 0x8001},
        {0x8000, 0x8000},
        {0x8001, 0x800B},
        {0x800D, 0x8010},
        {0x800C, 0x8011},
        // Beyond the table: a code with no stored form.
        {20, 19},
        {0x7FFF, 19},
        {0x8014, 0x8013},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JNVariantTypeToDBPersistVariantType(c.type), c.code) << std::hex << c.type;
}

} // namespace
