// A record of a folder segment (one file a record) written over with one allocation after another
// failing: the record's file holds the new bytes or the old ones, no new file is left beside it,
// and the record is not left open (it may be written again).
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "ground/auto_ref_count.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_record.h"

using namespace allocfail;

namespace {

constexpr uint32 kType = 0x6534284A;
constexpr uint32 kGroup = 0x99;

TEST(FolderRecordUnderFailingAllocations, ARecordWrittenOverIsNewOrAsItWas) {
    PersistTestFolder folder;
    const std::vector<uint8> old = {'o', 'l', 'd'};
    const std::vector<uint8> next(3000, 'n');
    const std::string path = folder.Path() + "0000002A.abc";
    WriteFileBytes(path, old);
    const std::set<std::string> names = folder.Names();
    cJNAutoRefCount<cKWDBSegmentDirectoryFiles> segment(new cKWDBSegmentDirectoryFiles());
    ASSERT_TRUE(segment->Init());
    ASSERT_TRUE(segment->SetPath(cJNString(folder.Path().c_str())));
    segment->SetDefaultGroupId(kGroup);
    segment->AddExtensionAssociation(kType, cJNString("abc"));
    ASSERT_TRUE(segment->Open(true, true));
    const cKWPersistResourceKey key(kType, kGroup, 0x2A);

    const Tally tally = WalkAllocations(
        [&] {
            cIKWPersistDBRecord* record = nullptr;
            if (!segment->OpenRecord(key, &record, kKWPersistOpenModeWrite))
                return false;
            bool ok = false;
            try {
                ok = record->SetFieldVoid(next.data(), uint32(next.size()));
            } catch (const std::bad_alloc&) {
                if (!segment->AbortRecord(&record))
                    record->Release();
                throw;
            }
            // A close that fails leaves the caller its reference.
            if (segment->CloseRecord(&record))
                return ok;
            record->Release();
            return false;
        },
        [&](Outcome outcome) {
            EXPECT_EQ(names, folder.Names());
            const std::vector<uint8> now = ReadFileBytes(path);
            if (outcome == Outcome::kSucceeded)
                EXPECT_EQ(next, now);
            else
                EXPECT_TRUE(now == old || now == next);
            WriteFileBytes(path, old);
        });
    EXPECT_GT(tally.tried, 0u) << tally;
    segment->Close();
}

} // namespace
