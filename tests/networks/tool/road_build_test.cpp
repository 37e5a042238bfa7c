// Roads dragged on the city's terrain: previewed with their cost, built as pieces that carry their
// edges and heights, joined by later drags, refused with the reason, saved and loaded.
#include <gtest/gtest.h>

#include <cmath>

#include "networks/tool/road_world.h"

using namespace roadtest;

namespace {

class RoadBuild : public RoadWorld {};

TEST_F(RoadBuild, AStraightDragIsPreviewedPricedAndBuilt) {
    Open();
    tool->SetAnchorPoints({{4, 6}, {11, 6}});
    tool->PlaceAllSegments(false, true, false, 0);
    EXPECT_EQ(tool->GetFailureCode(), 0u);
    EXPECT_EQ(tool->GetValidStepCount(), 8);
    EXPECT_EQ(tool->GetCostOfSolution(), 80u) << "eight cells at 10, no earth moved";
    ASSERT_EQ(tool->GetPreview()->Size(), 8u);
    const tVX9PreviewSelection* end = tool->GetPreview()->Find(4, 6);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->textured);
    EXPECT_EQ(end->texture, kEnd);
    EXPECT_EQ((std::vector<uint8>(end->rgba, end->rgba + 4)), (std::vector<uint8>{0x66, 0x4D, 0x00, 0xFF}));
    EXPECT_TRUE(Pieces().empty()) << "a preview builds nothing";

    tool->PlaceAllSegments(true, true, false, 0);
    const std::vector<Built> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_EQ(pieces.front().piece, kEnd);
    EXPECT_EQ(pieces.back().piece, kEnd);
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].piece, kStraight) << i;
        EXPECT_EQ(pieces[i].edges, 0x00020002u) << "west and east";
        for (float h : pieces[i].heights)
            EXPECT_FLOAT_EQ(h, 100.0f);
    }
}

} // namespace
