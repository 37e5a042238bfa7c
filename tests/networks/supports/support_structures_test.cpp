// Lips, retaining walls and columns as add-on parts of raised pieces, by kind, edge and turn; and a
// road over a dip that the tool lays on an embankment.
#include <gtest/gtest.h>

#include <map>

#include "networks/bridges/vx9_network_bridge_type_info.h"
#include "networks/network_record.h"
#include "networks/supports/vx9_network_support_struct_info.h"
#include "networks/supports/vx9_network_support_structures.h"
#include "networks/tool/vx9_network_cell_info.h"

namespace {

// A cell at (2, 3), 16 wide, every corner `raise` above flat ground at 100.
struct RaisedCell {
    cVX9NetworkCellInfo cell;
    tVX9SupportGround ground;
    cJNAutoRefCount<cVX9NetworkOccupant> piece = nettest::NewPiece();

    RaisedCell(float raise, uint32 edges, uint8 turn = 0) {
        cell.x = 2, cell.z = 3;
        cell.networkTypes = 1; // road
        cell.edgeFlags[0] = edges;
        for (int k = 0; k < 4; ++k) {
            cell.heights[k] = 100.0f + raise;
            ground.corners[k] = 100.0f;
        }
        const float x = 32, z = 48, h = 100.0f + raise;
        const float corners[4][3] = {{x, h, z}, {x, h, z + 16}, {x + 16, h, z + 16}, {x + 16, h, z}};
        EXPECT_TRUE(piece->Init(corners));
        piece->SetQuadDraw(0x4C00, turn);
    }
    std::map<uint32, size_t> PartsByTexture() const {
        std::map<uint32, size_t> out;
        for (const auto& p : piece->GetParts())
            ++out[p.texture];
        return out;
    }
};

cVX9NetworkSupportStructInfo EdgeSupport(std::vector<uint32> segments = {0, 1, 1, 2, 2, 3, 3, 0}) {
    cVX9NetworkSupportStructInfo info;
    info.segments = std::move(segments);
    const float square[8] = {-3, -3, -3, 3, 3, 3, 3, -3};
    info.footprint = VX9TurnedFootprint(square);
    return info;
}

TEST(SupportStructures, KindsFollowTheHeightAboveTheGround) {
    const struct {
        float raise;
        int32 kind;
    } cases[] = {{0.0f, 0}, {0.005f, 0}, {0.5f, 1}, {5.9f, 1}, {6.0f, 2}, {20.0f, 2}};
    for (const auto& c : cases) {
        RaisedCell r(c.raise, 0x00020002);
        EXPECT_EQ(VX9DetermineSupportType(r.cell, r.ground, 6.0f), c.kind) << c.raise;
    }
    RaisedCell one(0, 0x00020002);
    one.cell.heights[2] = 107.0f;
    EXPECT_EQ(VX9DetermineSupportType(one.cell, one.ground, 6.0f), 2) << "the highest corner decides";
}

TEST(SupportStructures, PartsByKindEdgeAndSegment) {
    const struct {
        const char* name;
        float raise;
        uint32 edges;
        std::vector<uint32> segments;
        int32 kind;
        size_t lips, walls, sides, tops;
    } cases[] = {
        {"on the ground nothing, whatever the kind", 0.005f, 0x00020002, {0, 1, 1, 2, 2, 3, 3, 0}, 1, 0, 0, 0, 0},
        {"a straight piece on an embankment: lips on its two open sides, walls on all four", 2.0f, 0x00020002,
         {0, 1, 1, 2, 2, 3, 3, 0}, 1, 8, 16, 0, 0},
        {"walls but no lips where it continues", 2.0f, 0x02020202, {0, 1, 1, 2, 2, 3, 3, 0}, 1, 0, 16, 0, 0},
        {"a corner to the centre always gets a lip", 2.0f, 0x02020202, {0, 4}, 1, 4, 4, 0, 0},
        {"a diagonal of the cell always gets a lip", 2.0f, 0x02020202, {0, 2}, 1, 4, 4, 0, 0},
        {"a high piece gets one column and lips, no walls", 10.0f, 0x00020002, {0, 1, 1, 2, 2, 3, 3, 0}, 2, 8, 0, 8,
         2},
        {"an odd list pairs only whole pairs", 2.0f, 0x00000000, {0, 1, 2}, 1, 4, 4, 0, 0},
        {"points off the quad are passed over", 2.0f, 0x00000000, {0, 9, 1, 2}, 1, 4, 4, 0, 0},
    };
    for (const auto& c : cases) {
        RaisedCell r(c.raise, c.edges);
        VX9AddSupportStructures(*r.piece, r.cell, EdgeSupport(c.segments), c.kind, r.ground);
        auto parts = r.PartsByTexture();
        EXPECT_EQ(parts[kVX9SideLipTexture], c.lips) << c.name;
        EXPECT_EQ(parts[kVX9RetainingWallTexture], c.walls) << c.name;
        EXPECT_EQ(parts[kVX9ColumnSideTexture], c.sides) << c.name;
        EXPECT_EQ(parts[kVX9ColumnTopTexture], c.tops) << c.name;
    }
}

TEST(SupportStructures, LipsAndWallsHangFromTheEdgeToTheGround) {
    RaisedCell r(5.0f, 0x02020002); // open only on edge 1 (north, corners 0 and 3)
    VX9AddSupportStructures(*r.piece, r.cell, EdgeSupport({0, 1, 3, 0}), 1, r.ground);
    const auto& parts = r.piece->GetParts();
    ASSERT_EQ(parts.size(), 12u) << "a lip on the open edge, walls on both";
    struct Span {
        float top = -1, bottom = 1e9f;
        size_t parts = 0;
    };
    std::map<std::pair<uint32, char>, Span> spans; // by texture and edge ('w' west, 'n' north)
    for (const auto& p : parts) {
        bool north = true, west = true;
        for (const auto& v : p.vertices)
            north &= v.z == 48.0f, west &= v.x == 32.0f;
        ASSERT_NE(north, west) << "every part lies along one of the two edges";
        Span& s = spans[{p.texture, north ? 'n' : 'w'}];
        ++s.parts;
        for (const auto& v : p.vertices)
            s.top = std::max(s.top, v.y), s.bottom = std::min(s.bottom, v.y);
    }
    const Span lip = spans[{kVX9SideLipTexture, 'n'}], underLip = spans[{kVX9RetainingWallTexture, 'n'}];
    const Span bare = spans[{kVX9RetainingWallTexture, 'w'}];
    EXPECT_EQ(lip.parts, 4u);
    EXPECT_EQ(spans.count({kVX9SideLipTexture, 'w'}), 0u) << "no lip where the piece continues";
    EXPECT_FLOAT_EQ(lip.top, 106.5f);
    EXPECT_FLOAT_EQ(lip.bottom, 102.0f);
    EXPECT_FLOAT_EQ(underLip.top, 102.0f) << "under a lip a wall starts 3 below the edge";
    EXPECT_FLOAT_EQ(bare.top, 104.99f) << "under no lip 0.01 below it";
    EXPECT_FLOAT_EQ(underLip.bottom, 100.0f) << "down to the ground";
    EXPECT_FLOAT_EQ(bare.bottom, 100.0f);
}

TEST(SupportStructures, TurnedAndMirroredPiecesMapTheirSegments) {
    // The segment 0-1 of the unturned piece: turned once it lies on corners 3 and 0 (the north
    // edge); mirrored as well on corners 0 and 3 with its ends swapped.
    const struct {
        uint8 turn;
        float x1, z1, x2, z2;
    } cases[] = {
        {0x00, 32, 48, 32, 64},
        {0x01, 48, 48, 32, 48},
        {0x81, 48, 48, 32, 48},
        {0x80, 48, 64, 48, 48},
        {0x7D, 48, 48, 32, 48}, // a stray turn byte counts modulo 4
    };
    for (const auto& c : cases) {
        RaisedCell r(2.0f, 0, c.turn);
        VX9AddSupportStructures(*r.piece, r.cell, EdgeSupport({0, 1}), 1, r.ground);
        const auto& parts = r.piece->GetParts();
        ASSERT_FALSE(parts.empty()) << int(c.turn);
        // The lip's first triangle is (0, 2, 1): p1 raised, p1 lowered, p2 raised.
        const auto& lip = parts[0];
        ASSERT_EQ(lip.texture, kVX9SideLipTexture);
        EXPECT_FLOAT_EQ(lip.vertices[0].x, c.x1) << int(c.turn);
        EXPECT_FLOAT_EQ(lip.vertices[0].z, c.z1) << int(c.turn);
        EXPECT_FLOAT_EQ(lip.vertices[2].x, c.x2) << int(c.turn);
        EXPECT_FLOAT_EQ(lip.vertices[2].z, c.z2) << int(c.turn);
    }
}

TEST(SupportStructures, AColumnStandsUnderTheFootprintFromBelowTheSurfaceToTheLowestCorner) {
    RaisedCell r(10.0f, 0x02020202);
    r.ground.corners[2] = 97.0f;
    VX9AddSupportStructures(*r.piece, r.cell, EdgeSupport(), 2, r.ground);
    float top = -1, bottom = 1e9f, minX = 1e9f, maxX = -1;
    for (const auto& p : r.piece->GetParts()) {
        ASSERT_TRUE(p.texture == kVX9ColumnSideTexture || p.texture == kVX9ColumnTopTexture) << "no lips, no walls";
        for (const auto& v : p.vertices) {
            top = std::max(top, v.y), bottom = std::min(bottom, v.y);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        }
    }
    EXPECT_FLOAT_EQ(top, 108.7f);
    EXPECT_FLOAT_EQ(bottom, 97.0f);
    EXPECT_FLOAT_EQ(minX, 37.0f) << "3 either side of the centre";
    EXPECT_FLOAT_EQ(maxX, 43.0f);
}

} // namespace
