// A building's shadow on the land, drawn for real on Mesa through SDL's offscreen video driver: a
// flat grass terrain with its view, the city renderer and its lighting manager, the model maker
// making the starter box house of a building and its shadow, which the terrain view's overlay
// manager draws on the ground in the fine shadow pass.
//
// A building's shadow model is its model for the rotation a quarter turn on, whose texture is the
// building's picture from there: the texture's coverage is the silhouette the light lays on the
// ground. The starter box house is a solid coloured by a table of colours, not such a picture, so
// the house's kind names a shadow model made here: an upright quad as wide as the house's gable end
// showing that end's silhouette (walls and gable). The soft-edged mask every shadow is faded with is not part
// of the starter data either; the test offers one of its own. Both are texture resources in memory.
// The picture is compared with the expected one; a few places are checked by what they must show.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "model3d/resources/model_fixtures.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_property.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/renderer/render_world.h"
#include "terrain/view/grass_drawing_world.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/overlays/lnd_overlay_manager.h"
#include "util/text/jn_string.h"

namespace shadowdrawing {

constexpr uint32 kStarterGroup = 0x6B0D4A00;
constexpr uint32 kBoxHouse = 1;
// The house's shadow model and its silhouette texture (in the starter group).
constexpr uint32 kHouseShadowModel = 0x1001;
constexpr uint32 kHouseSilhouette = 0x1002;

// A texture resource made in memory from a texel function of (u, v) in 0..1: white, with the
// function's coverage as alpha.
class MemoryTexture final : public cKWPersistResource, public cIY3DResTexture {
public:
    static constexpr uint32 kSide = 64;
    explicit MemoryTexture(const std::function<float(float, float)>& coverage) {
        for (uint32 y = 0; y < kSide; ++y)
            for (uint32 x = 0; x < kSide; ++x) {
                const float a =
                    std::clamp(coverage((float(x) + 0.5f) / kSide, (float(y) + 0.5f) / kSide), 0.0f, 1.0f);
                uint8* p = &texels[(size_t(y) * kSide + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8(a * 255.0f + 0.5f);
            }
        level = texels.data();
        info.frameCount = 1;
        info.levelCount = 1;
        info.width = info.height = kSide;
        info.format = kGDTexFormatRGBA;
        info.dataType = kGDTypeUnsignedByte;
        info.pixels = &level;
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIY3DResTextureIID) {
            *out = static_cast<cIY3DResTexture*>(this);
            AddRef();
            return true;
        }
        return cKWPersistResource::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }
    const cY3DTextureBufferInfo* GetBufInfo() const override { return &info; }

private:
    std::vector<uint8> texels = std::vector<uint8>(size_t(kSide) * kSide * 4);
    const uint8* level = nullptr;
    cY3DTextureBufferInfo info;
};

// The mask: opaque inside a circle over the middle half, fading to clear a little beyond it.
float MaskCoverage(float u, float v) {
    const float r =
        std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f; // 0.5 at the middle half's edge
    return (0.75f - r) / 0.25f;
}

// The house's gable end, 3.4 wide and 3.6 high (v runs down from the ridge): walls 3.0 wide up to
// 2.2, the gable over the whole width above them.
float HouseSilhouette(float u, float v) {
    const float x = (u - 0.5f) * 3.4f, y = (1.0f - v) * 3.6f;
    if (y < 2.2f)
        return std::abs(x) < 1.5f ? 1.0f : 0.0f;
    return std::abs(x) < 1.7f * (3.6f - y) / 1.4f ? 1.0f : 0.0f;
}

// The shadow model: an upright quad across the house's middle, in the plane z = 0.
std::vector<uint8> HouseShadowModel() {
    cY3DModelRecordWriter w;
    const model3dtest::QuadVertex quad[4] = {{-1.7f, 0.0f, 0.0f, 0, 1},
                                             {1.7f, 0.0f, 0.0f, 1, 1},
                                             {1.7f, 3.6f, 0.0f, 1, 0},
                                             {-1.7f, 3.6f, 0.0f, 0, 0}};
    w.AddVertices(kGDVertexFormatV3F_T2F, quad, 4);
    w.AddIndices({0, 1, 2, 0, 2, 3});
    w.AddPrimitives({{kGDPrimTriangleList, 0, 6}});
    w.AddMaterial(model3dtest::TexturedMaterial(kHouseSilhouette));
    w.AddMesh("shadow", {{0, 0, 0, 0}});
    return w.Bytes();
}

class ShadowDrawing : public terraintest::GrassDrawingWorld {};

// A part of a picture.
RGBAImage Crop(const RGBAImage& image, uint32 x0, uint32 y0, uint32 width, uint32 height) {
    RGBAImage part;
    part.width = width;
    part.height = height;
    part.pixels.resize(size_t(width) * height * 4);
    for (uint32 y = 0; y < height; ++y)
        std::copy_n(&image.pixels[(size_t(y0 + y) * image.width + x0) * 4], size_t(width) * 4,
                    &part.pixels[size_t(y) * width * 4]);
    return part;
}

// The brightness of a pixel (sum of red, green and blue).
int Brightness(const RGBAImage& image, uint32 x, uint32 y) {
    const uint8* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    return int(p[0]) + p[1] + p[2];
}

TEST_F(ShadowDrawing, ABoxHouseCastsItsShadowOnTheLand) {
    OpenStarterData();
    cJNAutoRefCount<MemoryTexture> mask(new MemoryTexture(MaskCoverage));
    ASSERT_TRUE(rm->RegisterResource(
        cKWPersistResourceKey(kY3DFSHTextureType, factory->GetResGroup(), kLNDShadowMaskTexture), *mask));
    cJNAutoRefCount<MemoryTexture> silhouette(new MemoryTexture(HouseSilhouette));
    ASSERT_TRUE(rm->RegisterResource(
        cKWPersistResourceKey(kY3DFSHTextureType, kStarterGroup, kHouseSilhouette), *silhouette));
    cJNAutoRefCount<cY3DResModel> shadowModel =
        model3dtest::ReadModel(HouseShadowModel(), kStarterGroup, kHouseShadowModel);
    ASSERT_TRUE(shadowModel);
    ASSERT_TRUE(rm->RegisterResource(
        cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, kHouseShadowModel), *shadowModel));
    FlatGrass(50.0f);
    {
        rendertest::RenderWorld world(driver, kWidth, kHeight);
        // The fine shadow pass: the shadow's own picture times the mask.
        world.properties->SetIntValue(kRPShadowQuality, 3);
        world.properties->SetBoolValue(kRPUseSecondStage, true);
        cJNAutoRefCount<cLNDTerrainView3D> view;
        ShowGrass(world, view, 50.0f, 17.0f);
        const float middle = Middle();

        // The city's occupants and the model maker, which makes the house and its shadow.
        cJNAutoRefCount<cVX9OccupantManager> occupants;
        cJNAutoRefCount<cVX9ModelMaker> maker;
        StartOccupants(occupants, maker);
        cJNAutoRefCount<cVX9BuildingOccupant> house(new cVX9BuildingOccupant);
        const float lo[3] = {middle - 3, 50.0f, middle - 3}, hi[3] = {middle + 3, 54.0f, middle + 3};
        house->SetBoundingBox(lo, hi);
        // Its kind's models by level and rotation variant: the box house, and the shadow model for
        // variant 3, which a house facing 0 uses for its shadow in rotation 0 (one quarter turn on).
        std::vector<uint32> table = {kVX9ModelResourceType, kStarterGroup};
        for (int32 slot = 0; slot < 20; ++slot)
            table.push_back(slot % 4 == 3 ? kHouseShadowModel : kBoxHouse);
        cJNAutoRefCount<cVXProperty> key(new cVXProperty(kVX9ModelKeyTable));
        key->RefUint32(table.data(), uint32(table.size()));
        house->AddProperty(static_cast<cIVXProperty*>(key.get()), false);
        ASSERT_TRUE(occupants->InsertOccupant(house.get(), 0));
        maker->DoOccupantCreated(house.get(), true, house->GetType());
        maker->DoOccupantShown(house.get(), true, house->GetType());
        auto* placeable = static_cast<cVX93DPlaceableObject*>(house->GetPlaceableObject());
        ASSERT_NE(placeable, nullptr);
        ASSERT_EQ(placeable->GetModelCount(), 1u);
        ASSERT_EQ(placeable->GetOverlayIds().size(), 1u) << "the house casts one shadow";
        auto* overlays =
            static_cast<cLNDOverlayManager*>(view->GetOverlayManager(cILNDTerrainView::kStaticOverlay));
        const uint32 shadowId = placeable->GetOverlayIds()[0];
        ASSERT_NE(overlays->Overlay(shadowId), nullptr);

        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        driver->ColorMask(true);
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
        EXPECT_EQ(overlays->ShadowsDrawn(), 1);
        const RGBAImage picture = ReadBack();
        // The house stands in the middle; its shadow falls to its right, away from the light.
        const RGBAImage around = Crop(picture, 320, 230, 160, 120);
        const std::string mismatch = MatchExpectedPicture("terrain/occupant_shadow", around, 3);
        EXPECT_TRUE(mismatch.empty()) << mismatch;

        // Without the house's models the shadow goes too, and the ground is bare again.
        maker->DoOccupantDestroyed(house.get(), true, house->GetType());
        EXPECT_TRUE(placeable->GetOverlayIds().empty());
        EXPECT_EQ(overlays->Overlay(shadowId), nullptr);
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage bare = ReadBack();
        // In the shadow the ground has less than 60 % of its light; without it, as much as beside it.
        EXPECT_LT(Brightness(picture, 416, 306), Brightness(bare, 416, 306) * 6 / 10);
        EXPECT_NEAR(Brightness(bare, 416, 306), Brightness(bare, 440, 315), 12);
        EXPECT_NEAR(Brightness(picture, 440, 315), Brightness(bare, 440, 315), 3) << "beside the shadow";
        EXPECT_GT(Brightness(picture, 400, 300), Brightness(bare, 400, 300) + 100)
            << "the house's wall, then grass";

        occupants->RemoveOccupant(house.get(), true, 0);
        StopOccupants(*occupants, *maker, *view);
    }
    CloseStarterData();
}

} // namespace shadowdrawing
