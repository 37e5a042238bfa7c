// A city's objects loaded with one allocation after another failing: the load lets std::bad_alloc
// out or fails, and lets go of every object it made, those of a batch made at once among them. And
// an object read at once from the top level after such loads: what a load that ran out of memory
// part way through a class left must not reach the objects read later, in the next open of the
// same segment either (whose own load may run out of memory before any class is read).
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "persist/savegame/savegame_fixture.h"

using namespace allocfail;

namespace loadobjectsfail {

using namespace savetest;

class LoadObjectsUnderFailingAllocations : public SaveGameTest {
protected:
    // A chain of `count` nodes of two classes, each with a reference to the next, saved as `name`
    // and opened with no object loaded yet, its city face in `city`; null when it cannot be.
    cIKWPersistDBSegment* OpenSavedChain(uint32 count, const char* name,
                                         cJNAutoRefCount<cIVX9DBSegment>& city) {
        std::vector<cNode*> nodes;
        for (uint32 i = 0; i < count; ++i) {
            nodes.push_back(Make(i % 2, i, int32(i * 3)));
            if (i > 0)
                nodes[i - 1]->links.emplace_back(nodes[i]);
        }
        if (!SaveRoots(PathOf(name), {nodes[0]}))
            return nullptr;
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(PathOf(name), false, true);
        if (segment != nullptr)
            segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
        return segment;
    }
};

// Loads the class objects with the nth allocation failing; whether the load let std::bad_alloc out.
bool LoadThrew(cIVX9DBSegment* city, uint64_t nth) {
    FailingAllocation failing(nth);
    try {
        city->LoadClassObjects();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

// The root record's first reference, read at once from the top level; null when it cannot be read.
cJNAutoRefCount<cNode> ReadRootAtOnce(cIKWPersistDBSegment* segment) {
    cJNAutoRefCount<cNode> node;
    cVX9AutoLoadStream root(segment, kRootType, kRootGroup, 0);
    uint32 count = 0;
    if (root.IsOpen() && root.GetStream()->GetUint32(count) && count > 0)
        VX9ReadKWSerializable(*root.GetStream(), kIKWSerializableIID, node.AsPPVoidParam(), true);
    return node;
}

TEST_F(LoadObjectsUnderFailingAllocations, AFailedLoadLetsGoOfEveryObjectItMade) {
    // Two classes of enough nodes that each is made in several batches.
    cJNAutoRefCount<cIVX9DBSegment> city;
    cIKWPersistDBSegment* segment = OpenSavedChain(300, "City - Objects Loaded.vx9", city);
    ASSERT_NE(segment, nullptr);
    ASSERT_TRUE(city);
    segment->Close();
    const uint64 nodesBefore = LiveNodes().size();
    const Tally tally =
        WalkAllocations([&] { return segment->Open(true, false) && city->LoadClassObjects(); },
                        [&](Outcome) {
                            segment->Close();
                            EXPECT_EQ(LiveNodes().size(), nodesBefore);
                        });
    city = nullptr;
    segment->Shutdown();
    segment->Release();
    EXPECT_GT(tally.threw, 0u) << tally;
}

TEST_F(LoadObjectsUnderFailingAllocations, AReadAtOnceAfterLoadsThatRanOutOfMemoryNotesIntoNothingTheyLeft) {
    // Each node has a reference, so that a read notes where they are.
    cJNAutoRefCount<cIVX9DBSegment> city;
    cIKWPersistDBSegment* segment = OpenSavedChain(6, "City - Loaded Objects.vx9", city);
    ASSERT_NE(segment, nullptr);
    ASSERT_TRUE(city);
    uint64_t total = 0;
    {
        CountedAllocations counted;
        ASSERT_TRUE(city->LoadClassObjects());
        total = counted.Count();
    }
    const auto reopen = [&] {
        segment->Close();
        return segment->Open(true, false);
    };
    // Each load that runs out of memory is followed by an open whose load runs out of memory before
    // it reads any object, and by a read at once from the top level, which notes the references of
    // what it reads (under the sanitizer, a note into what the first open let go of is an error).
    uint32 readAfterFailures = 0;
    for (uint64_t first = 1; first <= total; ++first) {
        ASSERT_TRUE(reopen());
        if (!LoadThrew(city, first))
            continue;
        for (uint64_t second = 1; second <= total; ++second) {
            ASSERT_TRUE(reopen());
            if (!LoadThrew(city, second))
                continue;
            const uint32 reads = gFaults.reads;
            const cJNAutoRefCount<cNode> root = ReadRootAtOnce(segment);
            if (root && gFaults.reads > reads) {
                ++readAfterFailures;
                EXPECT_EQ(root->index, 0u) << "allocations " << first << " and " << second;
                break;
            }
        }
    }
    VX9CloseSaveGame(segment);
    EXPECT_GT(readAfterFailures, 0u) << "no failed load was followed by a read at once";
}

} // namespace loadobjectsfail
