// A city's objects loaded with one allocation after another failing: the load lets std::bad_alloc
// out or fails, and lets go of every object it made, those of a batch made at once among them.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "persist/savegame/savegame_fixture.h"

using namespace allocfail;

namespace loadobjectsfail {

using namespace savetest;

class LoadObjectsUnderFailingAllocations : public SaveGameTest {};

TEST_F(LoadObjectsUnderFailingAllocations, AFailedLoadLetsGoOfEveryObjectItMade) {
    // Two classes of enough nodes that each is made in several batches.
    std::vector<cNode*> nodes;
    for (uint32 i = 0; i < 300; ++i) {
        nodes.push_back(Make(i % 2, i, int32(i * 3)));
        if (i > 0)
            nodes[i - 1]->links.emplace_back(nodes[i]);
    }
    const cJNString path = PathOf("City - Objects Loaded.vx9");
    ASSERT_TRUE(SaveRoots(path, {nodes[0]}));
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    ASSERT_NE(segment, nullptr);
    cJNAutoRefCount<cIVX9DBSegment> city;
    segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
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

} // namespace loadobjectsfail
