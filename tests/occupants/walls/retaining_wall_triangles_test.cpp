// The retaining wall's triangles: the edge ends from the lot's box, the faces where the ground
// rises above the level at one end or both, none beside a flat lot, the bounds, the normal of each
// edge and the texture by zoom with its fallback.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "occupants/walls/retaining_wall_triangles.h"

namespace {

TEST(RetainingWallTriangles, EdgeEndsFromTheLotBox) {
    // A lot over cells 2..4 x 3..5 (world 32..80 x 48..96), a little off the grid.
    struct Row {
        int32 edge;
        int32 sx, sz, ex, ez;
    } rows[] = {{0, 2, 3, 5, 3}, {1, 5, 3, 5, 6}, {2, 2, 6, 5, 6}, {3, 2, 3, 2, 6}, {7, 2, 3, 5, 3}};
    for (const Row& r : rows) {
        const VX9WallEdge e = VX9WallEdgeFromBox(32.01f, 47.99f, 79.98f, 96.02f, r.edge);
        EXPECT_EQ(e.startX, r.sx) << r.edge;
        EXPECT_EQ(e.startZ, r.sz) << r.edge;
        EXPECT_EQ(e.endX, r.ex) << r.edge;
        EXPECT_EQ(e.endZ, r.ez) << r.edge;
    }
}

TEST(RetainingWallTriangles, FacesWhereTheGroundRisesAboveTheLevel) {
    // Edge 0 of a lot at level 10 from vertex 0 to 4 along x at z = 0.
    const VX9WallEdge edge = VX9WallEdgeFromBox(0, 0, 64, 64, 0);
    struct Row {
        const char* what;
        float ground[5];
        uint32 segments, vertices;
    } rows[] = {
        {"all below", {5, 5, 5, 5, 5}, 0, 0},
        {"rising at one end", {5, 15, 5, 5, 5}, 2, 6},   // segments 0 and 1, one triangle each
        {"above at both ends", {15, 15, 5, 5, 5}, 2, 9}, // segment 0 two triangles, segment 1 one
        {"all above", {15, 15, 15, 15, 15}, 4, 24},
    };
    for (const Row& r : rows) {
        VX9WallBuild b;
        VX9BuildWallTriangles(edge, 10.0f, [&](int32 x, int32) { return r.ground[x]; }, nullptr, b);
        EXPECT_EQ(b.segments, r.segments) << r.what;
        EXPECT_EQ(b.vertices.size(), r.vertices) << r.what;
    }

    VX9WallBuild b;
    const float ground[5] = {5, 15, 5, 5, 5};
    VX9BuildWallTriangles(edge, 10.0f, [&](int32 x, int32) { return ground[x]; }, nullptr, b);
    ASSERT_EQ(b.vertices.size(), 6u);
    // Rising only at the end: from below the ground at the start to above it at the end.
    EXPECT_FLOAT_EQ(b.vertices[0].y, 4.8f);
    EXPECT_FLOAT_EQ(b.vertices[1].y, 9.8f);
    EXPECT_FLOAT_EQ(b.vertices[2].y, 15.2f);
    EXPECT_FLOAT_EQ(b.vertices[2].u, 16.0f * kVX9WallTextureScale);
    EXPECT_FLOAT_EQ(b.vertices[2].v, 15.2f * kVX9WallTextureScale);
    EXPECT_FLOAT_EQ(b.min[0], 0.001f);
    EXPECT_FLOAT_EQ(b.max[0], 31.999f);
    EXPECT_FLOAT_EQ(b.min[1], 5.0f);
    EXPECT_FLOAT_EQ(b.max[1], 15.0f);
    EXPECT_FLOAT_EQ(b.min[2], 0.001f);

    // Beside a flat lot the segment gets no face; with nothing built the bounds are a unit box at
    // the start.
    VX9BuildWallTriangles(edge, 10.0f, [&](int32 x, int32) { return ground[x]; }, [](int32, int32) { return true; }, b);
    EXPECT_EQ(b.segments, 0u);
    EXPECT_TRUE(b.vertices.empty());
    EXPECT_EQ(b.min[1], 5.0f);
    EXPECT_EQ(b.max[0], 1.0f);

    // Along z, the cell outside edge 3 is the one before it in x.
    int32 cx = 0, cz = 0;
    VX9WallOutsideCell(3, 4, 7, cx, cz);
    EXPECT_EQ(std::make_pair(cx, cz), std::make_pair(3, 7));
    VX9WallOutsideCell(0, 4, 7, cx, cz);
    EXPECT_EQ(std::make_pair(cx, cz), std::make_pair(4, 6));
}

TEST(RetainingWallTriangles, NormalsPointIntoTheLotAndTexturesFallBack) {
    struct Row {
        int32 edge;
        float normal[3];
    } rows[] = {{0, {0, 0, 1}}, {1, {-1, 0, 0}}, {2, {0, 0, -1}}, {3, {1, 0, 0}}};
    for (const Row& r : rows) {
        float n[3];
        VX9WallNormal(r.edge, n);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(n[i], r.normal[i]) << r.edge;
    }
    const uint32 ids[5] = {0x100, 0x101, 0, 0x103, 0x104};
    const auto only103 = [](uint32 id) { return id == 0x103; };
    EXPECT_EQ(VX9WallTextureFor(ids, 3, only103), 0x103u);
    EXPECT_EQ(VX9WallTextureFor(ids, 0, only103), kVX9WallFallbackTexture);
    EXPECT_EQ(VX9WallTextureFor(ids, 4, only103), kVX9WallFallbackTexture + 4);
    EXPECT_EQ(VX9WallTextureFor(ids, 2, only103), 0u); // the type names none
    EXPECT_EQ(VX9WallTextureFor(ids, 9, nullptr), 0x104u); // zoom beyond 4 is 4
}

} // namespace
