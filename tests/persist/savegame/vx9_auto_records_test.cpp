// The scope-bound records over any segment: the version word read and written at offset 0, records
// too short for it or refusing it left closed, and every record handed back to its segment.
#include <gtest/gtest.h>

#include "persist/ram_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_auto_records.h"

namespace {

const cKWPersistResourceKey kAutoKey(0x1234, 5, 6);

// A segment whose records refuse every write.
class cReadOnlySegment : public cRamSegment {
protected:
    bool DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out, uint32 mode) override {
        if (!cRamSegment::DoOpenRecord(key, out, mode))
            return false;
        static_cast<cRamRecord*>(*out)->mReadOnly = true;
        return true;
    }
};

TEST(VX9AutoRecordTest, LoadRecordsReadTheVersionOrStayClosed) {
    cRamSegment* segment = new cRamSegment;
    segment->AddRef();
    segment->mRecords[kAutoKey] = {7, 0, 'o', 'k'};
    segment->mRecords[cKWPersistResourceKey(0x1234, 5, 7)] = {9};
    {
        cVX9AutoLoadRecord record(segment, kAutoKey.mType, kAutoKey.mGroup, kAutoKey.mInstance);
        ASSERT_TRUE(record.IsOpen());
        EXPECT_EQ(record.GetVersion(), 7);
        char rest[2] = {};
        ASSERT_TRUE(record.GetRecord()->GetFieldVoid(rest, 2));
        EXPECT_EQ(std::string(rest, 2), "ok");
    }
    EXPECT_EQ(segment->mCloses, 1) << "the record goes back to its segment";

    // A record of one byte holds no version: closed again at once.
    cVX9AutoLoadRecord shortRecord(segment, 0x1234, 5, 7);
    EXPECT_FALSE(shortRecord.IsOpen());
    EXPECT_EQ(shortRecord.GetVersion(), kVX9NoVersion);
    EXPECT_EQ(segment->mCloses, 2);

    cVX9AutoLoadRecord missing(segment, 0x1234, 5, 8);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetVersion(), kVX9NoVersion);
    cVX9AutoLoadRecord none(nullptr, 0x1234, 5, 6);
    EXPECT_FALSE(none.IsOpen());
    segment->Release();
}

TEST(VX9AutoRecordTest, SaveRecordsWriteTheVersionAtTheStartAndCommitOnlyWhatTookIt) {
    cRamSegment* segment = new cRamSegment;
    segment->AddRef();
    segment->mRecords[kAutoKey] = {0xAA, 0xBB, 0xCC};
    {
        cVX9AutoSaveRecord record(segment, kAutoKey.mType, kAutoKey.mGroup, kAutoKey.mInstance, 3);
        ASSERT_TRUE(record.IsOpen());
        EXPECT_TRUE(record.GetRecord()->SetFieldUint8(0x44));
    }
    EXPECT_EQ(segment->mRecords[kAutoKey], (std::vector<uint8>{3, 0, 0x44}));

    // A close the segment refuses is reported.
    segment->mFailCloses = true;
    cVX9AutoSaveRecord refused(segment, kAutoKey.mType, kAutoKey.mGroup, kAutoKey.mInstance, 4);
    ASSERT_TRUE(refused.IsOpen());
    EXPECT_FALSE(refused.Close());
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_FALSE(refused.Close()) << "nothing is open any more";
    segment->Release();

    // A record that will not take its version is given back uncommitted.
    cReadOnlySegment* readOnly = new cReadOnlySegment;
    readOnly->AddRef();
    readOnly->mRecords[kAutoKey] = {1, 2};
    {
        cVX9AutoSaveRecord record(readOnly, kAutoKey.mType, kAutoKey.mGroup, kAutoKey.mInstance, 5);
        EXPECT_FALSE(record.IsOpen());
    }
    EXPECT_EQ(readOnly->mAborts, 1);
    EXPECT_EQ(readOnly->mCloses, 0);
    EXPECT_EQ(readOnly->mRecords[kAutoKey], (std::vector<uint8>{1, 2}));
    readOnly->Release();
}

} // namespace
