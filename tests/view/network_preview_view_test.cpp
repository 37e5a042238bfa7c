// The road tool's preview as the city view draws it: each selection's quad over its cell, at the
// solved heights where they lie above the ground (or the water shown), raised by its altitude,
// its texture laid as the built piece lays its own, its corners in the ground's split of the cell.
#include <gtest/gtest.h>

#include "networks/pieces/vx9_network_piece_textures.h"
#include "networks/tool/preview/vx9_network_preview.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "view/vx9_network_preview_view.h"

namespace {

// Ground rising 1 per vertex along x from 50; water 3 deep at vertex (5, 5); cell (4, 4) split
// the other way.
class PreviewGround final : public cILNDTerrain {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return 0; }
    float GetWaterLevel(float, float) const override { return 0; }
    int32 CellCountX() const override { return 8; }
    int32 CellCountZ() const override { return 8; }
    float GetAltitudeAtVertex(int32 x, int32) const override { return 50.0f + float(x); }
    float GetWaterDepthAtVertex(int32 x, int32 z) const override { return x == 5 && z == 5 ? 3.0f : -1.0f; }
    bool GetWaterSurfaceDisplayState() const override { return water; }
    bool IsTriangulationFlipped(uint32 x, uint32 z) const override { return x == 4 && z == 4; }
    bool water = false;
};

tVX9PreviewSelection Selection(uint32 x, uint32 z, const float* heights, uint8 turns = 0, bool mirrored = false) {
    cVX9NetworkPreview preview;
    preview.AddRef();
    preview.AddTexturedSelection(x, z, 0x80664D00, heights, 0x4B10, turns, mirrored, 0.0f, false);
    tVX9PreviewSelection s = *preview.Find(x, z);
    return s;
}

TEST(NetworkPreviewView, QuadsLieAtTheSolvedHeightsAboveTheGroundOrTheWater) {
    PreviewGround ground;
    VX9ColouredVertex quad[4];
    // Corners 0-3 of cell (2, 3) sit on vertices x = 2, 2, 3, 3: ground 52, 52, 53, 53.
    const float heights[4] = {60, 40, 53.5f, 10};
    ASSERT_TRUE(cVX9NetworkPreviewView::MakeQuad(Selection(2, 3, heights), &ground, quad));
    const float expected[4] = {60, 52, 53.5f, 53};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(quad[k].y, expected[k]) << "corner " << k << ": the higher of road and ground";
    EXPECT_EQ(quad[0].x, 32.0f);
    EXPECT_EQ(quad[0].z, 48.0f);
    EXPECT_EQ(quad[2].x, 48.0f);
    EXPECT_EQ(quad[2].z, 64.0f);
    EXPECT_EQ((std::vector<uint8>{quad[0].r, quad[0].g, quad[0].b, quad[0].a}),
              (std::vector<uint8>{0x66, 0x4D, 0x00, 0x80}));

    // Raised pieces float by their altitude; a connection piece's quad ignores the ground.
    tVX9PreviewSelection raised = Selection(2, 3, nullptr);
    raised.altitude = 15.5f;
    ASSERT_TRUE(cVX9NetworkPreviewView::MakeQuad(raised, &ground, quad));
    EXPECT_FLOAT_EQ(quad[0].y, 52.0f + 15.5f);
    tVX9PreviewSelection node = Selection(2, 3, heights);
    node.connectionNode = true;
    ASSERT_TRUE(cVX9NetworkPreviewView::MakeQuad(node, &ground, quad));
    EXPECT_FLOAT_EQ(quad[1].y, 40.0f);
    EXPECT_FLOAT_EQ(quad[3].y, 10.0f);

    // On the water while it shows; on the ground below it otherwise.
    ASSERT_TRUE(cVX9NetworkPreviewView::MakeQuad(Selection(4, 4, nullptr), &ground, quad));
    EXPECT_FLOAT_EQ(quad[1].y, 55.0f) << "corner 2 at vertex (5, 5), drawn second in the other split";
    ground.water = true;
    ASSERT_TRUE(cVX9NetworkPreviewView::MakeQuad(Selection(4, 4, nullptr), &ground, quad));
    EXPECT_FLOAT_EQ(quad[1].y, 58.0f);

    EXPECT_FALSE(cVX9NetworkPreviewView::MakeQuad(Selection(8, 2, nullptr), &ground, quad)) << "off the terrain";
}

TEST(NetworkPreviewView, TexturesAreLaidAsTheBuiltPieceLaysThemInTheGroundsSplit) {
    PreviewGround ground;
    for (const uint8 turns : {0, 1, 2, 3})
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(::testing::Message() << int(turns) << (mirrored ? " mirrored" : ""));
            float u[4], v[4];
            VX9NetworkCornerTextureCoordinates(uint8(turns | (mirrored ? 0x80 : 0)), u, v);
            for (const uint32 x : {2u, 4u}) {
                VX9ColouredVertex quad[4];
                ASSERT_TRUE(cVX9NetworkPreviewView::MakeQuad(Selection(x, 4, nullptr, turns, mirrored), &ground, quad));
                const bool flipped = x == 4;
                for (int k = 0; k < 4; ++k) {
                    const int c = flipped ? (k + 1) % 4 : k;
                    EXPECT_EQ(quad[k].u, u[c]) << "corner " << c;
                    EXPECT_EQ(quad[k].v, v[c]) << "corner " << c;
                    EXPECT_EQ(quad[k].x, float(x + (c >= 2 ? 1 : 0)) * 16.0f);
                    EXPECT_EQ(quad[k].z, float(4 + (c == 1 || c == 2 ? 1 : 0)) * 16.0f);
                }
            }
        }
}

} // namespace

#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/texture_binding_fakes.h"
#include "render/views/view_world.h"

namespace {

// The network textures: only the straight road's exists.
class PreviewTextures final : public cIY3DTextureBindingFactory {
public:
    PreviewTextures() { QP::spTextureBindingFactory = this; }
    ~PreviewTextures() {
        QP::spTextureBindingFactory = nullptr;
        straight->Release();
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        ++asked;
        const bool found = key.mType == kVX9NetworkTextureType && key.mGroup == kVX9NetworkTextureGroup &&
                           key.mInstance == 0x4B10;
        *out = found ? straight : nullptr;
        if (found)
            straight->AddRef();
        return found;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override { return b == straight ? 77 : 0; }
    rendertest::FakeBinding* straight = new rendertest::FakeBinding(0x4B10);
    int asked = 0;
};

class PreviewDrawing : public viewtest::ViewWorld {};

TEST_F(PreviewDrawing, TexturedQuadsInFrontThenFaintlyWhereHiddenAMissingTexturePlain) {
    PreviewTextures textures;
    PreviewGround ground;
    dc.terrain = &ground;
    auto* preview = new cVX9NetworkPreview;
    preview->AddRef();
    preview->AddTexturedSelection(2, 3, 0xFF664D00, nullptr, 0x4B10, 1, false, 0.0f, false);
    preview->AddTexturedSelection(4, 4, 0xFF664D00, nullptr, 0x4B20, 0, false, 0.0f, false); // no texture
    preview->AddUntexturedSelection(5, 5, 0x8000FF00, nullptr, 0.0f);
    auto* view = new cVX9NetworkPreviewView(preview);
    view->AddRef();
    uint32 stamp = 0, later = 0;
    ASSERT_TRUE(view->GetPictureStamp(stamp));

    const int32 offset = dc.GetDepthOffset();
    ASSERT_TRUE(view->Update(&dc));
    EXPECT_EQ(view->TexturedDrawn(), 1u);
    EXPECT_EQ(view->PlainDrawn(), 2u) << "the quad whose texture is missing, and the plain one";
    EXPECT_EQ(dc.GetDepthOffset(), offset) << "the depth offset given back";
    const std::string calls = driver.Text();
    size_t draws = 0;
    for (size_t at = calls.find("DrawElements"); at != std::string::npos; at = calls.find("DrawElements", at + 1))
        ++draws;
    EXPECT_EQ(draws, 6u) << "three quads, twice: in front and hidden";
    EXPECT_NE(calls.find("AlphaMultiplier(0.2"), std::string::npos) << "the hidden pass is faint: " << calls;

    // Textures are looked up once; the picture changes with the selections.
    const int asked = textures.asked;
    ASSERT_TRUE(view->Update(&dc));
    EXPECT_EQ(textures.asked, asked);
    preview->Erase(5, 5);
    ASSERT_TRUE(view->GetPictureStamp(later));
    EXPECT_NE(later, stamp);
    view->Release();
    preview->Release();
}

} // namespace
