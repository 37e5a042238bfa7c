// The condition textures tinted by the light (keys per zoom, every level of every format tinted in
// place of the resource's pixels, a light that barely moves, a missing or untintable texture) and
// the second texture stage of an occupant's model materials.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "gfx2d/texture/korgl_texture_format.h"
#include "ground/auto_ref_count.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "props/rules/vx9_render_properties.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "render/properties/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/shadows/vx9_condition_textures.h"
#include "render/shadows/vx9_second_pass_textures.h"
#include "render/texture_binding_fakes.h"

namespace texturetest {

using Binding = rendertest::FakeBinding;
using Factory = rendertest::FakeBindingFactory;

// A texture resource over the test's own levels.
class Texture final : public cIY3DResTexture {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    const cY3DTextureBufferInfo* GetBufInfo() const override { return &info; }
    cY3DTextureBufferInfo info;
    std::vector<std::vector<uint8>> levels;
    std::vector<const uint8*> pointers;
    uint32 refs = 0;
};

// A side in whole blocks' pixels.
uint32 RoundUp(uint32 side, uint32 block) {
    return (side + block - 1) / block * block;
}

class ConditionTextures : public ::testing::Test {
protected:
    ConditionTextures() {
        QP::spTextureBindingFactory = &factory;
        textures.SetFetch([this](const cKWPersistResourceKey& key, cIY3DResTexture** out) {
            asked.push_back(key);
            *out = nullptr;
            if (!resource)
                return false;
            *out = resource;
            resource->AddRef();
            return true;
        });
    }
    ~ConditionTextures() override { QP::spTextureBindingFactory = nullptr; }
    // A texture of `levels` levels with every byte different.
    void Make(uint32 format, uint32 type, uint32 w, uint32 h, uint32 levels, uint32 bits, uint32 block) {
        resource = new Texture;
        factory.bits = bits;
        factory.block = block;
        resource->info.frameCount = 1;
        resource->info.levelCount = levels;
        resource->info.width = w;
        resource->info.height = h;
        resource->info.format = format;
        resource->info.dataType = type;
        for (uint32 l = 0; l < levels; ++l) {
            std::vector<uint8> pixels(size_t(RoundUp(w, block)) * RoundUp(h, block) * bits / 8);
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8(i * 37 + l * 11 + 5);
            resource->levels.push_back(pixels);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        for (auto& l : resource->levels)
            resource->pointers.push_back(l.data());
        resource->info.pixels = resource->pointers.data();
    }

    Factory factory;
    cVX9ConditionTextures textures;
    cJNAutoRefCount<Texture> resource;
    std::vector<cKWPersistResourceKey> asked;
};

TEST(ConditionTint, TheLightBecomesBytesNearest256TimesEachComponent) {
    const struct {
        float r, g, b;
        uint32 tint;
    } cases[] = {{1, 1, 1, 0xFFFFFFFF}, {0.5f, 0.25f, 0, 0xFF804000}, {0.998f, 0.001f, -1, 0xFFFF0000},
                 {2, 0.0019f, 0.0021f, 0xFFFF0001}};
    for (const auto& c : cases)
        EXPECT_EQ(cVX9ConditionTextures::TintColour(cY3DVector3(c.r, c.g, c.b)), c.tint) << c.r;
}

TEST_F(ConditionTextures, EveryLevelIsTintedFromTheResourcesPixelsForTheZoom) {
    const struct {
        uint32 format, type, bits, block;
        void (*tint)(void*, int32, const void*, int32, uint32, uint32, uint32);
    } forms[] = {
        {kGDTexFormatBGRA, kGDTypeUnsignedByte, 32, 1, &nJNKorGL::TintTexture_ARGB8888},
        {kGDTexFormatBGR, kGDTypeUnsignedByte, 24, 1, &nJNKorGL::TintTexture_RGB888},
        {kGDTexFormatBGRA, kGDTypeUnsignedShort1555Rev, 16, 1, &nJNKorGL::TintTexture_ARGB1555},
        {kGDTexFormatBGRA, kGDTypeUnsignedShort4444Rev, 16, 1, &nJNKorGL::TintTexture_ARGB4444},
        {kGDTexFormatDXT1, kGDTypeByte, 4, 4, &nJNKorGL::TintTexture_DXT1},
        {kGDTexFormatDXT5, kGDTypeByte, 8, 4, &nJNKorGL::TintTexture_DXT2345},
    };
    textures.SetLight(cY3DVector3(0.5f, 0.75f, 0.25f));
    const uint32 tint = cVX9ConditionTextures::TintColour(cY3DVector3(0.5f, 0.75f, 0.25f));
    for (const auto& f : forms) {
        Make(f.format, f.type, 8, 8, 4, f.bits, f.block); // 8, 4, 2, 1 a side
        textures.SetZoom(3);
        auto* made = static_cast<Binding*>(textures.Get(4));
        ASSERT_NE(made, nullptr) << f.bits;
        ASSERT_EQ(made->levels.size(), 4u);
        uint32 side = 8;
        for (size_t l = 0; l < 4; ++l) {
            const uint32 s = std::max(side, f.block);
            const int32 stride = int32(s * f.bits * f.block / 8);
            std::vector<uint8> expected(resource->levels[l].size());
            f.tint(expected.data(), stride, resource->levels[l].data(), stride, s, s, tint);
            EXPECT_EQ(made->levels[l], expected) << "bits " << f.bits << " level " << l;
            EXPECT_NE(made->levels[l], resource->levels[l]);
            side = std::max(1u, side / 2);
        }
    }
    EXPECT_EQ(asked.back().mType, kY3DFSHTextureType);
    EXPECT_EQ(asked.back().mGroup, 0x1ABE787Du);
    EXPECT_EQ(asked.back().mInstance, 0x894FD650u + 3);
}

// A compressed texture whose levels are no multiples of 4 a side (12, 6, 3): each level keeps all
// its blocks, every one of them tinted, as the driver reads them.
TEST_F(ConditionTextures, CompressedLevelsOfOddSidesAreTintedBlockForBlock) {
    const struct {
        uint32 format, bits;
        void (*tint)(void*, int32, const void*, int32, uint32, uint32, uint32);
    } forms[] = {
        {kGDTexFormatDXT1, 4, &nJNKorGL::TintTexture_DXT1},
        {kGDTexFormatDXT5, 8, &nJNKorGL::TintTexture_DXT2345},
    };
    textures.SetLight(cY3DVector3(0.5f, 0.75f, 0.25f));
    const uint32 tint = cVX9ConditionTextures::TintColour(cY3DVector3(0.5f, 0.75f, 0.25f));
    for (const auto& f : forms) {
        Make(f.format, kGDTypeByte, 12, 12, 3, f.bits, 4);
        textures.SetZoom(1);
        auto* made = static_cast<Binding*>(textures.Get(0));
        ASSERT_NE(made, nullptr) << f.bits;
        ASSERT_EQ(made->levels.size(), 3u);
        const uint32 sides[3] = {12, 6, 3};
        for (size_t l = 0; l < 3; ++l) {
            const uint32 s = RoundUp(sides[l], 4);
            const int32 stride = int32(s * f.bits * 4 / 8);
            ASSERT_EQ(resource->levels[l].size(), size_t(s) * s * f.bits / 8);
            std::vector<uint8> expected(resource->levels[l].size());
            f.tint(expected.data(), stride, resource->levels[l].data(), stride, s, s, tint);
            EXPECT_EQ(made->levels[l], expected) << "bits " << f.bits << " level " << l;
        }
    }
}

TEST_F(ConditionTextures, ALightChangeRetintsIntoTheSameBindingsOnlyWhenItMovedEnough) {
    Make(kGDTexFormatBGRA, kGDTypeUnsignedByte, 4, 4, 1, 32, 1);
    cY3DTextureBinding* first = textures.Get(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(asked.back().mInstance, 0x294ECDD0u);
    const int made = factory.made;
    EXPECT_FALSE(textures.SetLight(cY3DVector3(1.0f - 0.00005f, 1.0f - 0.00005f, 1.0f - 0.00005f)));
    EXPECT_EQ(factory.updated, 0);
    EXPECT_TRUE(textures.SetLight(cY3DVector3(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(textures.Get(0), first) << "the models holding it see the new pixels";
    EXPECT_GE(factory.updated, 1);
    EXPECT_EQ(factory.made, made + 4) << "the other four made at the new light";
}

TEST_F(ConditionTextures, AMissingOrUntintableTextureStaysAsItWas) {
    EXPECT_EQ(textures.Get(1), nullptr);
    Make(kGDTexFormatRGB, kGDTypeFloat, 4, 4, 1, 32, 1);
    EXPECT_FALSE(textures.RebuildDynamicTexture(1));
    EXPECT_EQ(textures.Get(1), nullptr);
    EXPECT_EQ(factory.made, 0);
    EXPECT_EQ(textures.Get(9), nullptr);
}

// ---- Second stage ----

class SecondPass : public ::testing::Test {
protected:
    SecondPass() {
        QP::spTextureBindingFactory = &factory;
        QP::spRenderProperties = properties;
        properties->SetFloatValue(kRPSplatTextureScale, 4.0f);
        model->ModelData().meshes.resize(3);
        model->ModelData().materials.resize(3);
        placeable->AddModel(static_cast<cIY3DMeshAndMaterial*>(model.get()));
        placeable->Release(); // Make's reference; the holder keeps its own
    }
    ~SecondPass() override {
        placeable = nullptr;
        model = nullptr;
        QP::spTextureBindingFactory = nullptr;
        QP::spRenderProperties = nullptr;
    }
    cY3DMaterial& M(uint32 i) { return model->Material(i); }

    Factory factory;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cY3DMeshAndMaterial> model{new cY3DMeshAndMaterial};
    cJNAutoRefCount<cIVX93DPlaceableObject> placeable{cVX93DPlaceableObject::Make()};
};

TEST_F(SecondPass, OneTextureGoesIntoEveryMaterialsSecondStage) {
    cJNAutoRefCount<Binding> condition(new Binding(0));
    condition->Release();
    ApplySecondPassTextureToModels(placeable, condition, 7, true);
    for (uint32 i = 0; i < 3; ++i) {
        EXPECT_EQ(M(i).stageCount, 2);
        EXPECT_EQ(M(i).stages[1].GetBinding(), condition.get());
        EXPECT_EQ(M(i).stages[1].envMode, 7);
        EXPECT_EQ(M(i).stages[1].flags, cY3DTexStageInfo::kFlagScale);
        EXPECT_FLOAT_EQ(M(i).stages[1].scale, 4.0f);
        EXPECT_EQ(M(i).stages[1].wrapS, kGDTexClamp);
        EXPECT_EQ(M(i).stages[1].minFilter, kGDTexNearest);
    }
    EXPECT_EQ(condition->refs, 4u);
    EXPECT_TRUE(ClearSecondPassTextures(placeable));
    EXPECT_EQ(M(0).stageCount, 1);
    EXPECT_EQ(condition->refs, 1u);
    EXPECT_FALSE(ClearSecondPassTextures(placeable));
}

TEST_F(SecondPass, CompanionTexturesLieAFixedOffsetAboveTheFirstStage) {
    Binding* day = factory.Share(0x500);
    Binding* alone = factory.Share(0x600);
    factory.Share(0x500 + kVX9NightLightTextureOffset);
    M(0).stageCount = 1;
    M(0).stages[0].SetBinding(day);
    M(1).stageCount = 2; // a second texture it had before, without a companion: taken away
    M(1).stages[0].SetBinding(alone);
    M(1).stages[1].SetBinding(day);
    // M(2) is untextured.
    EXPECT_TRUE(ApplySecondPassTextureSetToModels(placeable, kVX9NightLightTextureOffset, 1, false));
    EXPECT_EQ(M(0).stageCount, 2);
    EXPECT_EQ(M(0).stages[1].textureId, 0x500 + kVX9NightLightTextureOffset);
    EXPECT_EQ(M(0).stages[1].GetBinding(), factory.shared[0x500 + kVX9NightLightTextureOffset]);
    EXPECT_EQ(M(0).stages[1].wrapS, kGDTexRepeat);
    EXPECT_EQ(M(0).stages[1].magFilter, kGDTexLinear);
    EXPECT_FLOAT_EQ(M(0).stages[1].scale, 1.0f);
    EXPECT_EQ(M(1).stageCount, 1);
    EXPECT_EQ(M(1).stages[1].GetBinding(), nullptr);
    EXPECT_EQ(M(2).stageCount, 0);
    M(0).stages[0].SetBinding(nullptr);
    M(0).stages[1].SetBinding(nullptr);
    M(1).stages[0].SetBinding(nullptr);
}

} // namespace texturetest
