// Row culling and texture spans of the terrain view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "terrain/view/terrain_view_world.h"

namespace viewtest3 {
namespace {

using CullingTest = ViewWorld;

std::vector<tLNDSpan> Spans(const std::list<tLNDTextureSpanInfo>& list, uint32 texture) {
    for (const tLNDTextureSpanInfo& info : list)
        if (info.texture == texture)
            return {info.spans.begin(), info.spans.end()};
    return {};
}

TEST(TextureSpans, AddingWidensByOneAndMergesOnlyOverlaps) {
    struct Case {
        const char* name;
        std::vector<tLNDSpan> held;
        tLNDSpan added;
        std::vector<tLNDSpan> expected;
    };
    const Case cases[] = {
        {"first span", {}, {0, 3}, {{0, 4}}},
        {"ends at the last column", {}, {5, 16}, {{4, 16}}},
        {"joins the overlapping one only", {{0, 1}, {7, 9}}, {2, 5}, {{0, 6}, {7, 9}}},
        {"bridges two", {{0, 2}, {6, 9}}, {3, 5}, {{0, 9}}},
        {"apart", {{0, 1}}, {5, 6}, {{0, 1}, {4, 7}}},
        {"inside", {{0, 12}}, {3, 4}, {{0, 12}}},
        {"before", {{10, 12}}, {2, 3}, {{1, 4}, {10, 12}}},
    };
    for (const Case& k : cases) {
        std::list<tLNDTextureSpanInfo> list;
        if (!k.held.empty())
            list.push_back({7, {k.held.begin(), k.held.end()}});
        cLNDTerrainView3D::AddTextureSpan(list, 7, k.added.start, k.added.end, 16);
        EXPECT_EQ(Spans(list, 7), k.expected) << k.name;
    }
    // Touching spans stay apart when merged as they are.
    tLNDTextureSpanInfo info{3, {{1, 3}}};
    cLNDTerrainView3D::MergeTextureSpan(info, {4, 6});
    EXPECT_EQ(std::vector<tLNDSpan>(info.spans.begin(), info.spans.end()), (std::vector<tLNDSpan>{{1, 3}, {4, 6}}));
    // The list stays sorted by texture id.
    std::list<tLNDTextureSpanInfo> list;
    for (uint32 t : {9u, 2u, 5u, 2u})
        cLNDTerrainView3D::AddTextureSpan(list, t, 4, 5, 16);
    std::vector<uint32> ids;
    for (const tLNDTextureSpanInfo& i : list)
        ids.push_back(i.texture);
    EXPECT_EQ(ids, (std::vector<uint32>{2, 5, 9}));
}

TEST_F(CullingTest, RowSpansFollowTheLandTypesOfBothVertexRows) {
    StartView(16, 4);
    // Cell row 1 lies between vertex rows 1 and 2. Texture 3 on row 1 at columns 2..4, and on row 2
    // at column 10; texture 1 everywhere else in slot 0; texture 5 in slot 1 at column 7 of row 2.
    auto lay = [&](int32 x, int32 z, int32 slot, uint16 id) { terrain->Vertex(terrain->GetVertIndex(x, z)).landTypes[slot] = {id, 200}; };
    for (int32 x = 2; x <= 4; ++x)
        lay(x, 1, 0, 3);
    lay(10, 2, 0, 3);
    lay(7, 2, 1, 5);
    EXPECT_TRUE(view->IsTextureSpanInfoDirty(1)); // the view's start marks every row
    view->ComputeTextureSpansForRow(1);
    EXPECT_FALSE(view->IsTextureSpanInfoDirty(1));
    view->MarkTextureSpanInfoDirty(2, 1); // an inverted range marks nothing
    EXPECT_FALSE(view->IsTextureSpanInfoDirty(1));
    const auto& list = view->TextureSpans(1);
    // Texture 3: [2, 4] seen ending at vertex (5, 1) -> [2, 4], widened [1, 5]; [10, 10] seen at the
    // lower vertex of column 10 and ending at (11, 1) -> [10, 10], widened [9, 11].
    EXPECT_EQ(Spans(list, 3), (std::vector<tLNDSpan>{{1, 5}, {9, 11}}));
    // Texture 5 in the second slot at (7, 2): it starts at the lower vertex of column 7 and ends at
    // the upper vertex of column 8 -> [7, 7], widened [6, 8].
    EXPECT_EQ(Spans(list, 5), (std::vector<tLNDSpan>{{6, 8}}));
    // Texture 1 runs across the row around them, ending at the last column.
    const std::vector<tLNDSpan> one = Spans(list, 1);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.front().start, 0);
    EXPECT_EQ(one.back().end, 16);
}

TEST_F(CullingTest, DrawRectsStayInsideTheGridAndCullOffScreenRows) {
    StartView(16, 16);
    struct Case {
        const char* name;
        float x0, z0, x1, z1;
        int32 firstRow, endRow;
    };
    const Case cases[] = {
        {"middle rows", 40, 70, 120, 130, 4, 10},
        {"past every edge", -500, -500, 900, 900, 0, 17},
        {"beyond the far edge", 0, 400, 256, 600, 17, 17},
        // A frustum of a camera without a size: corners that are not numbers cover nothing.
        {"not a number", std::nanf(""), 0, std::nanf(""), 256, 0, 0},
        {"infinitely wide", -3.4028235e38f * 10.0f, 0, 3.4028235e38f * 10.0f, 256, 0, 17},
    };
    for (const Case& k : cases) {
        tLNDCullingRecord r;
        r.colStart.assign(17, 0), r.colEnd.assign(17, 0), r.drawTerrain.assign(17, 0), r.drawWater.assign(17, 0);
        view->ComputeDrawRects(Rect(k.x0, k.z0, k.x1, k.z1), r);
        EXPECT_EQ(r.firstRow, k.firstRow) << k.name;
        EXPECT_EQ(r.endRow, k.endRow) << k.name;
        for (int32 row = r.firstRow; row < r.endRow; ++row) {
            EXPECT_GE(r.colStart[size_t(row)], 0) << k.name;
            EXPECT_LE(r.colEnd[size_t(row)], 17) << k.name;
            EXPECT_LE(r.colStart[size_t(row)], r.colEnd[size_t(row)]) << k.name;
        }
    }
    // A slanted footprint: the row spans follow its outline.
    tLNDFrustumFootprint f;
    const float diamond[4][2] = {{128, 0}, {256, 128}, {128, 256}, {0, 128}};
    f.SetOutline(diamond, 4);
    f.plane[1] = 1.0f, f.plane[3] = 1e6f;
    tLNDCullingRecord r;
    r.colStart.assign(17, 0), r.colEnd.assign(17, 0), r.drawTerrain.assign(17, 0), r.drawWater.assign(17, 0);
    view->ComputeDrawRects(f, r);
    EXPECT_LT(r.colEnd[1] - r.colStart[1], r.colEnd[8] - r.colStart[8]);
    EXPECT_EQ(r.colStart[8], 0);
    EXPECT_EQ(r.colEnd[8], 17);
}

TEST_F(CullingTest, RowsBelowTheVisiblePlaneAreDroppedWithAMarginOfOneRow) {
    StartView(8, 8, 10.0f);
    // Only vertex row 5 rises above the plane y = 50.
    for (int32 x = 0; x <= 8; ++x)
        Alt(x, 5) = 80.0f;
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 8, 8));
    tLNDFrustumFootprint f = Rect(0, 0, 128, 128);
    f.plane[3] = -50.0f; // y >= 50 can be seen
    tLNDCullingRecord r;
    r.colStart.assign(9, 0), r.colEnd.assign(9, 0), r.drawTerrain.assign(9, 0), r.drawWater.assign(9, 0);
    view->ComputeDrawRects(f, r);
    std::vector<float> heights(9, 0.0f);
    view->ComputeMinimumVisibleHeights(f, r, heights.data());
    EXPECT_EQ(heights[3], 50.0f);
    view->ComputeHeightBasedCulling(f, r);
    for (int32 row = 0; row <= 8; ++row)
        EXPECT_EQ(r.drawTerrain[size_t(row)], row == 5) << row;
    EXPECT_EQ(r.firstRow, 4);
    EXPECT_EQ(r.lastRow, 6);
    EXPECT_EQ(r.firstTerrainRow, 4);
    EXPECT_EQ(r.endTerrainRow, 7);
    EXPECT_GE(r.firstWaterRow, r.endWaterRow); // no water anywhere
}

TEST_F(CullingTest, WaterRowsNeedWaterAboveTheGround) {
    StartView(8, 8, 10.0f);
    DepthAt(3, 2) = 5.0f;
    view->ObtainWaterSurfaceInfo(LNDRect(0, 0, 8, 8));
    tLNDCullingRecord r;
    r.colStart.assign(9, 0), r.colEnd.assign(9, 0), r.drawTerrain.assign(9, 0), r.drawWater.assign(9, 0);
    const tLNDFrustumFootprint f = Rect(0, 0, 128, 128);
    view->ComputeDrawRects(f, r);
    view->ComputeHeightBasedCulling(f, r);
    for (int32 row = 0; row <= 8; ++row)
        EXPECT_EQ(r.drawWater[size_t(row)], row == 2) << row;
    EXPECT_EQ(r.firstWaterRow, 1);
    EXPECT_EQ(r.endWaterRow, 4);
}

TEST_F(CullingTest, NextTextureCoversEveryRowBeforeTheNextOne) {
    StartView(8, 4);
    // Rows 0 and 2 carry texture 4 at columns 2..3 and texture 1 elsewhere; row 1 carries only 1.
    for (int32 z : {0, 2})
        for (int32 x = 2; x <= 3; ++x)
            terrain->Vertex(terrain->GetVertIndex(x, z)).landTypes[0] = {4, 255};
    Frame(); // culling and spans
    for (int32 z = 0; z < 4; ++z)
        view->ComputeTextureSpansForRow(z);
    const std::vector<int32> rows{0, 1, 2, 3};
    std::set<uint32> drawn;
    size_t index = 0;
    std::vector<uint32> order;
    std::vector<tLNDRenderTexInfo> list;
    for (;;) {
        uint32 texture = 0;
        view->GetNextTextureToDraw(rows, index, drawn, texture, list);
        if (list.empty())
            break;
        drawn.insert(texture);
        order.push_back(texture);
        if (texture == 4) {
            // Row 0's spans: [1, 4] (widened); row 1's cell row meets vertex row 2: [1, 4] too.
            ASSERT_EQ(list.size(), 3u);
            EXPECT_EQ(list[0].row, 0);
            EXPECT_EQ(list[0].spans, (std::vector<tLNDSpan>{{1, 4}}));
            EXPECT_EQ(list[1].row, 1);
            EXPECT_EQ(list[2].row, 2);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32>{1, 4}));
}

} // namespace
} // namespace viewtest3
