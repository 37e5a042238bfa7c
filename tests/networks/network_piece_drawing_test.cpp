#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "networks/network_record.h"
#include "networks/pieces/vx9_network_piece_textures.h"

namespace {

using nettest::NewPiece;

TEST(NetworkPieceTextures, CornerCoordinatesOfTheEightTurnsAndMirrors) {
    using UV = std::array<float, 8>; // u0 v0 u1 v1 u2 v2 u3 v3
    const struct {
        uint8 rf;
        UV uv;
    } cases[] = {
        {0x00, {0, 0, 0, 1, 1, 1, 1, 0}}, {0x01, {0, 1, 1, 1, 1, 0, 0, 0}},
        {0x02, {1, 1, 1, 0, 0, 0, 0, 1}}, {0x03, {1, 0, 0, 0, 0, 1, 1, 1}},
        {0x80, {1, 0, 1, 1, 0, 1, 0, 0}}, {0x81, {0, 0, 1, 0, 1, 1, 0, 1}},
        {0x82, {0, 1, 0, 0, 1, 0, 1, 1}}, {0x83, {1, 1, 0, 1, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        float u[4], v[4];
        VX9NetworkCornerTextureCoordinates(c.rf, u, v);
        EXPECT_EQ((UV{u[0], v[0], u[1], v[1], u[2], v[2], u[3], v[3]}), c.uv) << std::hex << int(c.rf);
    }
    // A piece takes them with its turn, and becomes opaque again.
    auto piece = NewPiece();
    piece->SetTranslucency(true, 40);
    piece->SetQuadDraw(0x4B00, 0x81);
    EXPECT_EQ(piece->GetCorner(3).v, 1.0f);
    EXPECT_EQ(piece->GetCorner(3).a, 255u);
    piece->SetQuadDraw(0x4B00, 0x07);
    EXPECT_EQ(piece->GetRotationAndFlip(), 3u) << "turns above 3 are taken modulo 4";
}

TEST(NetworkPieceTextures, KeysByZoomAndVariation) {
    EXPECT_EQ(VX9NetworkTextureKey(0x4B00, 3), 0x4B03u);
    EXPECT_EQ(VX9NetworkTextureKey(0x4B05, 3), 0x4B05u);
    EXPECT_EQ(VX9NetworkTextureKey(0x4B05, 5), 0x4B05u);
    EXPECT_EQ(VX9NetworkPieceTexture(0x4B00, 2), 0x4B20u);
    EXPECT_EQ(VX9NetworkTextureKey(VX9NetworkPieceTexture(0x4B00, 2), 1), 0x4B21u);
}

TEST(NetworkPieceTextures, OneWayArrows) {
    const struct {
        uint32 word;
        uint8 directions;
        bool shown;
        uint32 texture;
        uint8 turn;
    } cases[] = {
        {0x00020002, 0x11, true, kVX9OneWayArrowStraight, 0x01}, // sum +2
        {0x00020002, 0x22, true, kVX9OneWayArrowStraight, 0x03}, // sum -2
        {0x02000200, 0x44, true, kVX9OneWayArrowStraight, 0x02},
        {0x00000301, 0x01, true, kVX9OneWayArrowDiagonal, 0x83},
        {0x00000301, 0x04, true, kVX9OneWayArrowDiagonal, 0x02}, // edge 1's field 1 reads as 2
        {0x00020802, 0x11, false, 0, 0},                          // a minor type
        {0x00020006, 0x11, false, 0, 0},                          // a group bit
        {0x02020202, 0x11, false, 0, 0},                          // a crossing
        {0x00010001, 0x11, false, 0, 0},                          // not a straight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.word << " " << int(c.directions));
        tVX9OneWayArrow arrow;
        ASSERT_EQ(VX9NetworkOneWayArrow(c.word, c.directions, arrow), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(arrow.texture, c.texture);
        EXPECT_EQ(arrow.rotationAndFlip, c.turn);
    }
}

TEST(NetworkPieceGeometry, AltitudeAndNormalOnSlopes) {
    struct Point {
        float x, z, altitude, nx, nz;
    };
    const struct {
        const char* what;
        float h[4];
        std::vector<Point> points; // offsets inside the cell
    } cases[] = {
        {"flat", {4, 4, 4, 4}, {{3, 9, 4, 0, 0}, {9, 3, 4, 0, 0}}},
        {"corner 2 raised", {0, 0, 16, 0}, {{4, 12, 4, 0, 0}, {12, 4, 4, -16, -16}, {16, 16, 16, -16, -16}}},
        {"planar", {0, 0, 16, 16}, {{4, 12, 4, -16, 0}, {12, 4, 12, -16, 0}, {8, 8, 8, -16, 0}}},
        {"centre", {2, 6, 10, 4}, {{8, 8, 6, -4, -6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto piece = NewPiece();
        const float corners[4][3] = {{32, c.h[0], 48}, {32, c.h[1], 64}, {48, c.h[2], 64}, {48, c.h[3], 48}};
        ASSERT_TRUE(piece->Init(corners));
        for (const Point& p : c.points) {
            float a = -1, n[3] = {};
            ASSERT_TRUE(piece->GetAltitude(32 + p.x, 48 + p.z, a));
            EXPECT_FLOAT_EQ(a, p.altitude) << p.x << "," << p.z;
            ASSERT_TRUE(piece->GetNormal(32 + p.x, 48 + p.z, n));
            EXPECT_EQ(n[0], p.nx) << p.x << "," << p.z;
            EXPECT_EQ(n[1], 16.0f);
            EXPECT_EQ(n[2], p.nz) << p.x << "," << p.z;
        }
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPieceGeometry, PartsWidenTheBoxAndSetTheSortValue) {
    auto piece = NewPiece();
    const float corners[4][3] = {{0, 0, 0}, {0, 0, 16}, {16, 0, 16}, {16, 0, 0}};
    ASSERT_TRUE(piece->Init(corners));
    piece->ClearNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle);
    EXPECT_EQ(piece->GetSortValue(), kIVX9NetworkOccupantIID);
    piece->SetNetworkFlag(kVX9NetworkPieceLightingDone);
    const float positions[4][3] = {{0, 0, 0}, {1, 9, 2}, {20, 3, -4}, {99, 99, 99}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {5, 5}};
    const uint32 indices[3] = {2, 1, 0};
    piece->AddPart(positions, uvs, indices, 0xABC0);
    ASSERT_EQ(piece->GetParts().size(), 1u);
    EXPECT_EQ(piece->GetParts()[0].vertices[0].x, 20.0f);
    EXPECT_EQ(piece->GetParts()[0].vertices[0].u, 1.0f);
    EXPECT_FALSE(piece->HasAnyNetworkFlag(kVX9NetworkPieceLightingDone)) << "lit again";
    float min[3], max[3];
    piece->GetBoundingBox(min, max);
    EXPECT_EQ(max[0], 20.0f);
    EXPECT_EQ(max[1], 9.0f);
    EXPECT_EQ(min[2], -4.0f);
    EXPECT_EQ(piece->GetSortValue(), 0xABC0u);
    piece->SetQuadDraw(0x4B00, 0);
    EXPECT_EQ(piece->GetSortValue(), 0x4B00u);
    ASSERT_TRUE(piece->Shutdown());
}

} // namespace
