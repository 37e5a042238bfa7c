// A city's objects saved into a new file with one allocation after another failing. The save of the
// objects lets std::bad_alloc out (its caller says the city was not saved for lack of memory) or
// fails; either way the segment's close that follows (a caller that gave up shuts the segment down)
// reports the save failed, and does not go over the objects again from where the failure left them.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "persist/savegame/savegame_fixture.h"

using namespace allocfail;

namespace saveobjectsfail {

using namespace savetest;

class SaveObjectsUnderFailingAllocations : public SaveGameTest {};

TEST_F(SaveObjectsUnderFailingAllocations, AFailedSaveOfTheObjectsIsNotMadeAgainByTheClose) {
    // Objects of three classes in a chain, enough of them that a class's entries come in batches.
    std::vector<cNode*> nodes;
    for (uint32 i = 0; i < 600; ++i) {
        nodes.push_back(Make(i % 3, i, int32(i * 7)));
        if (i > 0)
            nodes[i - 1]->links.emplace_back(nodes[i]);
    }
    const cJNString path = PathOf("City - Objects.vx9");
    const auto ExpectTheChain = [&] {
        gFaults = Faults{};
        LoadResult result = LoadRoots(path);
        ASSERT_TRUE(result.ok());
        const cNode* node = result.nodes[0];
        uint32 count = 1;
        while (!node->links.empty()) {
            node = node->links[0];
            ++count;
        }
        EXPECT_EQ(count, 600u);
        EXPECT_EQ(node->value, int32(599 * 7));
    };
    cJNString temporary;
    cIKWPersistDBSegment* segment = nullptr;
    const auto begin = [&] {
        segment = VX9BeginSaveGame(path, temporary);
        ASSERT_NE(segment, nullptr);
        ASSERT_TRUE(VX9WriteAppLoadSaveVersion(segment) && WriteRoots(segment, {nodes[0]}));
    };
    begin();
    const Tally tally = WalkAllocations(
        [&] {
            cJNAutoRefCount<cIVX9DBSegment> city;
            segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
            return city && city->SaveClassObjects();
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::kSucceeded) {
                EXPECT_TRUE(VX9CommitSaveGame(segment, temporary, path));
            } else {
                // What a caller that gave up does with the segment: its close saves nothing more.
                EXPECT_FALSE(segment->Close()) << "the failed save reported as made by the close";
                // The segment opened again saves the objects whole.
                ASSERT_TRUE(segment->Open(false, true));
                ASSERT_TRUE(VX9WriteAppLoadSaveVersion(segment) && WriteRoots(segment, {nodes[0]}));
                EXPECT_TRUE(VX9CommitSaveGame(segment, temporary, path));
                ExpectTheChain();
            }
            begin();
        },
        150);
    VX9CloseSaveGame(segment);
    cJNFile::Remove(temporary);
    EXPECT_GT(tally.threw, 0u) << tally;
    ExpectTheChain();
}

} // namespace saveobjectsfail
