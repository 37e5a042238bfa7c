// The terrain brushes' falloff textures as the model library serves them: the top level of a shape
// texture of one byte per texel, read through the resource manager; other textures, missing ones
// and a game without a resource manager give none.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/model3d_classes.h"
#include "model3d/resources/shape_fixtures.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/textures/y3d_falloff_textures.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "terrain/lnd_terrain_seams.h"

namespace model3dtest {
namespace {

constexpr uint32 kGroup = 0x891B0E1A;

class FalloffTextures : public testing::Test {
protected:
    FalloffTextures() : rm(new cKWPersistResourceManager), segment(new cRamSegment) {
        rm->RegisterDBSegment(*segment);
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        QP::spRM = rm.get();
        Y3DInstallFalloffTextures();
    }
    ~FalloffTextures() override {
        LNDSetFalloffTextures(nullptr);
        QP::spRM = nullptr;
    }
    void Put(uint32 group, uint32 instance, const ShapeEntry& entry) {
        segment->mRecords[cKWPersistResourceKey(kY3DFSHTextureType, group, instance)] = ShapeRecord({entry});
    }
    bool Load(uint32 instance, tLNDFalloffTexture& out) {
        cILNDFalloffTextures* textures = LNDGetFalloffTextures();
        return textures != nullptr && textures->Load(instance, out);
    }

    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cJNAutoRefCount<cRamSegment> segment;
};

} // namespace

TEST_F(FalloffTextures, AnEightBitTextureGivesItsTopLevelRowByRow) {
    std::vector<uint8> texels;
    for (uint8 i = 0; i < 32; ++i)
        texels.push_back(uint8(i * 8));
    ShapeEntry entry{0x64, 8, 4, 1, 48};
    entry.pixels = texels; // an 8 × 4 top level, then its 4 × 2 mip
    Put(kGroup, 7, entry);
    tLNDFalloffTexture texture;
    ASSERT_TRUE(Load(7, texture));
    EXPECT_EQ(texture.width, 8u);
    EXPECT_EQ(texture.height, 4u);
    EXPECT_EQ(texture.texels, texels);
}

TEST_F(FalloffTextures, OtherFormatsMissingTexturesAndNoResourceManagerGiveNone) {
    Put(kGroup, 1, {0x7D, 4, 4, 0, 64});    // 32-bit colour
    Put(kGroup, 2, {0x65, 4, 4, 0, 32});    // two bytes per texel
    Put(0x12345678, 3, {0x64, 4, 4, 0, 16}); // another group
    Put(kGroup, 4, {0x64, 4, 4, 0, 16});
    tLNDFalloffTexture texture;
    EXPECT_FALSE(Load(1, texture));
    EXPECT_FALSE(Load(2, texture));
    EXPECT_FALSE(Load(3, texture));
    EXPECT_FALSE(Load(99, texture));
    EXPECT_EQ(texture.width, 0u) << "nothing written on a failure";
    EXPECT_TRUE(Load(4, texture));
    QP::spRM = nullptr;
    EXPECT_FALSE(Load(4, texture));
}

// Registering the model library's classes puts the loader in the terrain's seam.
TEST(FalloffTextureSeam, TheModelLibraryServesTheTerrainOnceItsClassesAreRegistered) {
    LNDSetFalloffTextures(nullptr);
    VX9RegisterModel3DClasses();
    EXPECT_NE(LNDGetFalloffTextures(), nullptr);
    LNDSetFalloffTextures(nullptr);
}

} // namespace model3dtest
