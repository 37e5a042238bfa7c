#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "networks/network_piece_renderer.h"
#include "networks/network_record.h"
#include "occupants/neutral_lighting.h"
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

namespace {

using nettest::PieceRenderer;

// A piece over the cell (2, 3), its corners at the given heights, showing `pieceId`.
cJNAutoRefCount<cVX9NetworkOccupant> DrawnPiece(uint32 pieceId, const float h[4] = nullptr) {
    static const float flat[4] = {0, 0, 0, 0};
    if (h == nullptr)
        h = flat;
    auto piece = NewPiece();
    const float corners[4][3] = {{32, h[0], 48}, {32, h[1], 64}, {48, h[2], 64}, {48, h[3], 48}};
    EXPECT_TRUE(piece->Init(corners));
    piece->SetQuadDraw(pieceId, 0);
    piece->SetNetworkFlag(kVX9NetworkPieceLightingDone);
    return piece;
}

TEST(NetworkPieceDrawing, TexturesByZoomAndVariationAreAskedForOncePerZoom) {
    const struct {
        const char* what;
        uint32 pieceId;
        uint8 variation;
        std::set<uint32> known;
        uint32 drawn; // 0: no quad
        std::vector<uint32> asked;
    } cases[] = {
        {"zoom added to an id ending in 0", 0x4B00, 0, {0x4B03}, 0x4B03, {0x4B03}},
        {"the variation first", 0x4B00, 2, {0x4B03, 0x4B23}, 0x4B23, {0x4B23}},
        {"a missing variation falls back", 0x4B00, 2, {0x4B03}, 0x4B03, {0x4B23, 0x4B03}},
        {"an id not ending in 0 at every zoom", 0x4B05, 0, {0x4B05, 0x4B08}, 0x4B05, {0x4B05}},
        {"nothing to draw", 0x4B00, 1, {}, 0, {0x4B13, 0x4B03}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PieceRenderer renderer(c.known);
        auto piece = DrawnPiece(c.pieceId);
        piece->SetVariation(c.variation);
        for (int pass = 0; pass < 3; ++pass)
            EXPECT_TRUE(piece->AsModelInstance()->Draw(nullptr, false));
        EXPECT_EQ(renderer.asked, c.asked) << "a missing texture is remembered as missing too";
        if (c.drawn == 0) {
            EXPECT_TRUE(renderer.calls.empty());
        } else {
            EXPECT_EQ(renderer.Keys(), std::vector<uint32>(3, c.drawn));
        }
        // A new zoom asks again, and lets the old bindings go.
        renderer.zoom = 4;
        renderer.asked.clear();
        piece->AsModelInstance()->Draw(nullptr, false);
        if (c.drawn != 0)
            EXPECT_EQ(renderer.asked.front(), c.pieceId + c.variation * 16u + ((c.pieceId & 0xF) ? 0u : 4u));
        cVX9NetworkOccupant::ReleaseTextures();
        EXPECT_EQ(renderer.Held(), 0u);
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPieceDrawing, TheQuadDrawsItsUnderTextureFirstAndItsTrianglesByFlags) {
    const struct {
        const char* what;
        uint32 flags; // of first, second, other diagonal
        std::vector<uint16> indices;
    } cases[] = {
        {"both", kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle, {0, 1, 2, 0, 2, 3}},
        {"first", kVX9NetworkPieceFirstTriangle, {0, 1, 2}},
        {"second", kVX9NetworkPieceSecondTriangle, {0, 2, 3}},
        {"both split the other way",
         kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle | kVX9NetworkPieceOtherDiagonal,
         {0, 1, 3, 3, 1, 2}},
        {"second split the other way", kVX9NetworkPieceSecondTriangle | kVX9NetworkPieceOtherDiagonal, {3, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PieceRenderer renderer({0x4B03, 0x77});
        auto piece = DrawnPiece(0x4B00);
        piece->SetUnderTexture(0x77);
        piece->ClearNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle);
        piece->SetNetworkFlag(c.flags);
        piece->AsModelInstance()->Draw(nullptr, false);
        ASSERT_EQ(renderer.Keys(), (std::vector<uint32>{0x77, 0x4B03}));
        for (const auto& call : renderer.calls) {
            EXPECT_EQ(call.indices, c.indices);
            EXPECT_EQ(call.wrap, kVX9WrapClamp);
            EXPECT_EQ(call.state, nettest::kBlendedState);
            ASSERT_EQ(call.vertices.size(), 4u);
            EXPECT_EQ(call.vertices[2].x, 48.0f);
        }
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPieceDrawing, AMissingPieceTextureHidesTheQuadButNotTheParts) {
    PieceRenderer renderer({0x77, 0x9A05});
    auto piece = DrawnPiece(0x4B00);
    piece->SetUnderTexture(0x77);
    const float positions[3][3] = {{32, 0, 48}, {32, 5, 64}, {48, 5, 64}};
    const float uvs[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    const uint32 indices[3] = {0, 1, 2};
    piece->AddPart(positions, uvs, indices, 0x9A05);
    piece->AddPart(positions, uvs, indices, 0x9A15); // its texture is missing
    piece->AsModelInstance()->Draw(nullptr, false);
    ASSERT_EQ(renderer.Keys(), std::vector<uint32>{0x9A05});
    EXPECT_EQ(renderer.calls[0].wrap, kVX9WrapRepeat);
    EXPECT_EQ(renderer.calls[0].indices, (std::vector<uint16>{0, 1, 2}));
    ASSERT_TRUE(piece->Shutdown());
}

TEST(NetworkPieceDrawing, TunnelPiecesAreOpaqueButDiagonalShapesBlend) {
    const struct {
        uint32 flags;
        uint32 word;
        uint8 alpha;
        uint64 state;
    } cases[] = {
        {0, 0x00020002, 255, nettest::kBlendedState},
        {kVX9NetworkPieceTunnel, 0x00020002, 255, nettest::kOpaqueState},
        {kVX9NetworkPieceTunnel, 0x00000301, 255, nettest::kBlendedState},
        {kVX9NetworkPieceSupportPylon, 0x00020002, 255, nettest::kOpaqueState},
        {kVX9NetworkPieceSupportPylon, 0x00020002, 128, nettest::kBlendedState},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.flags << " " << c.word << " " << int(c.alpha));
        PieceRenderer renderer({0x4B03});
        auto piece = DrawnPiece(0x4B00);
        piece->SetNetworkFlag(c.flags);
        piece->SetEdgeTypesFlag(0, c.word);
        piece->SetTranslucency(c.alpha != 255, c.alpha);
        piece->AsModelInstance()->Draw(nullptr, false);
        ASSERT_EQ(renderer.calls.size(), 1u);
        EXPECT_EQ(renderer.calls[0].state, c.state);
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPieceDrawing, AOneWayPieceShowsItsArrowTurnedByTheDirections) {
    const struct {
        uint32 word;
        uint8 directions;
        uint32 arrow; // 0: none
        uint8 turn;
    } cases[] = {
        {0x00020002, 0x11, kVX9OneWayArrowStraight, 0x01},
        {0x00020002, 0x22, kVX9OneWayArrowStraight, 0x03},
        {0x00000301, 0x01, kVX9OneWayArrowDiagonal, 0x83},
        {0x00020802, 0x11, 0, 0}, // a minor type shows none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.word << " " << int(c.directions));
        PieceRenderer renderer({0x4B03, kVX9OneWayArrowStraight + 3, kVX9OneWayArrowDiagonal + 3}); // by zoom
        auto piece = DrawnPiece(0x4B00);
        piece->SetQuadDraw(0x4B00, 0x02);
        piece->SetEdgeTypesFlag(10, c.word);
        piece->SetOneWayDirections(c.directions);
        piece->AsModelInstance()->Draw(nullptr, false);
        if (c.arrow == 0) {
            EXPECT_EQ(renderer.Keys(), std::vector<uint32>{0x4B03});
            continue;
        }
        ASSERT_EQ(renderer.Keys(), (std::vector<uint32>{0x4B03, c.arrow + 3}));
        float u[4], v[4];
        VX9NetworkCornerTextureCoordinates(c.turn, u, v);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(renderer.calls[1].vertices[k].u, u[k]) << k;
            EXPECT_EQ(renderer.calls[1].vertices[k].v, v[k]) << k;
        }
        EXPECT_EQ(renderer.calls[1].state, nettest::kBlendedState);
        VX9NetworkCornerTextureCoordinates(0x02, u, v);
        EXPECT_EQ(piece->GetCorner(0).u, u[0]) << "the piece's own coordinates again";
        EXPECT_EQ(piece->GetCorner(1).v, v[1]);
        ASSERT_TRUE(piece->Shutdown());
    }
}

TEST(NetworkPieceDrawing, TheHighlightPassDrawsOnlyHighlightedPiecesTwiceSelfLit) {
    PieceRenderer renderer({0x4B03});
    auto piece = DrawnPiece(0x4B00);
    piece->AsModelInstance()->Draw(nullptr, true);
    EXPECT_TRUE(renderer.calls.empty()) << "not highlighted";
    piece->SetHighlight(1, false);
    piece->AsModelInstance()->Draw(nullptr, true);
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_TRUE(renderer.calls[0].selfLit);
    EXPECT_EQ(renderer.calls[0].state, nettest::kBlendedState);
    EXPECT_EQ(renderer.calls[1].state, nettest::kHighlightState);
    EXPECT_FLOAT_EQ(renderer.shade[1], 0.94f);
    EXPECT_FALSE(renderer.selfLit) << "the shade is reset after the pass";
    EXPECT_EQ(renderer.state, nettest::kBlendedState);
    ASSERT_TRUE(piece->Shutdown());
}

// Light by height: a corner's red is its height.
class HeightLight final : public occtest::NeutralLighting {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void GetTerrainLighting(const cY3DVector3& p, uint8& r, uint8& g, uint8& b) override {
        ++asked;
        r = uint8(p.y), g = 7, b = 9;
    }
    void GetColor(const cY3DVector3&, const cY3DVector3& normal, uint8& r, uint8& g, uint8& b) override {
        r = uint8(100 + 100 * normal.y), g = b = 1;
    }
    int asked = 0;
};

TEST(NetworkPieceDrawing, LightIsBakedIntoTheCornersAndPartsOnlyWhenStale) {
    PieceRenderer renderer({0x4B03, 0x9A05});
    HeightLight light;
    QP::spLightingManager = &light;
    const float h[4] = {10, 20, 30, 40};
    auto piece = DrawnPiece(0x4B00, h);
    const float positions[3][3] = {{32, 0, 48}, {32, 0, 64}, {48, 0, 64}}; // level: normal (0, 1, 0) or down
    const float uvs[3][2] = {};
    const uint32 indices[3] = {0, 1, 2};
    piece->AddPart(positions, uvs, indices, 0x9A05);
    piece->AsModelInstance()->Draw(nullptr, false);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(piece->GetCorner(k).r, uint8(h[k]));
        EXPECT_EQ(piece->GetCorner(k).b, 9u);
        EXPECT_EQ(piece->GetCorner(k).a, 255u) << "alpha untouched";
    }
    const uint8 partRed = piece->GetParts()[0].vertices[2].r;
    EXPECT_TRUE(partRed == 200 || partRed == 0) << int(partRed) << ": lit by a unit normal";
    EXPECT_EQ(renderer.calls[0].vertices[3].r, 40u) << "drawn with the new light";
    piece->AsModelInstance()->Draw(nullptr, false);
    EXPECT_EQ(light.asked, 4) << "not lit again";
    piece->MarkLightingUpdateNeeded();
    piece->AsModelInstance()->Draw(nullptr, false);
    EXPECT_EQ(light.asked, 8);
    QP::spLightingManager = nullptr;
    ASSERT_TRUE(piece->Shutdown());
}

TEST(NetworkPieceDrawing, APieceHandsOutItselfAtEveryViewAndPicksByItsRaisedBox) {
    PieceRenderer renderer({0x4B03});
    const float h[4] = {1, 2, 3, 4};
    auto piece = DrawnPiece(0x4B00, h);
    piece->SetQuadDraw(0x4B00, 0x81);
    const std::vector<VX9ColouredVertex> before(&piece->GetCorner(0), &piece->GetCorner(0) + 4);
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        cIY3DModelInstance* out[2] = {};
        int32 count = -1;
        piece->GetModelInstances(2, rotation, out, 2, count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(out[0], piece->AsModelInstance());
        EXPECT_EQ(out[0]->GetOwner(), static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(piece.get())));
        cY3DBoundingBox box;
        out[0]->GetWorldBounds(box);
        EXPECT_EQ(box.min.x, 32.0f);
        EXPECT_EQ(box.max.y, 4.0f);
        uint32 sort = 0;
        out[0]->GetSortValue(sort);
        EXPECT_EQ(sort, 0x4B00u);
        out[0]->Release();
        EXPECT_EQ(std::vector<VX9ColouredVertex>(&piece->GetCorner(0), &piece->GetCorner(0) + 4), before)
            << "a turn of the view changes nothing of the piece";
    }
    piece->AddRef();
    EXPECT_EQ(piece->Release(), 1u) << "the references handed out are given back";
    {
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        EXPECT_TRUE(piece->AsModelInstance()->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()));
        EXPECT_EQ(face.get(), static_cast<cIVX9NetworkOccupant*>(piece.get()));
    }

    EXPECT_TRUE(piece->AsModelInstance()->Pick(nullptr));
    EXPECT_FLOAT_EQ(renderer.pickMax[1], 4.1f);
    EXPECT_EQ(renderer.pickMin[2], 48.0f);

    piece->SetTranslucency(true, 51);
    VX9DrawAttributes a = piece->AsModelInstance()->GetDrawAttributes();
    EXPECT_TRUE(a.flags & VX9DrawAttributes::kTranslucent);
    EXPECT_FLOAT_EQ(a.alpha, 0.2f);
    piece->SetTranslucency(false, 51);
    a = piece->AsModelInstance()->GetDrawAttributes();
    EXPECT_FALSE(a.flags & VX9DrawAttributes::kTranslucent);
    EXPECT_EQ(a.alpha, 1.0f);
    EXPECT_EQ(piece->GetCorner(0).a, 255u);
    ASSERT_TRUE(piece->Shutdown());
}

} // namespace
