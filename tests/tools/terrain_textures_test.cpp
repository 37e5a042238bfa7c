// The starter terrain textures the packer generates from data/terrain/: every land type at every
// zoom, the water and ripple textures and the view's small images read back through the resource
// manager as shape-file textures; broken descriptions are reported by file and line.
#include <gtest/gtest.h>

#include <filesystem>

#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/rules/rules_test_support.h"
#include "tools/built_data_file.h"
#include "tools/data_packer/data_packer.h"
#include "tools/data_packer/terrain_textures.h"
#include "util/text/jn_string.h"

namespace {

class TerrainTextures : public ::testing::Test {
protected:
    void SetUp() override {
        rm = new cKWPersistResourceManager;
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        data.Open(*rm, kVXTerrainTextureFile);
    }
    const cY3DTextureBufferInfo* Texture(uint32 instance, uint32 group = kVXTerrainTextureGroup) {
        texture = nullptr;
        if (!rm->GetResource(cKWPersistResourceKey(kY3DFSHTextureType, group, instance), kIY3DResTextureIID,
                             texture.AsPPVoidParam(), 0, nullptr) ||
            !texture)
            return nullptr;
        return texture->GetBufInfo();
    }

    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cBuiltDataFile data;
    cJNAutoRefCount<cIY3DResTexture> texture;
};

TEST_F(TerrainTextures, EveryLandTypeAtEveryZoomAndTheWaterAndViewImages) {
    // The climate table's types 1 to 11, the edge layers, the sea beds and the ash.
    for (uint32 id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 16u, 17u, 19u, 20u, 21u, 224u}) {
        for (uint32 zoom = 0; zoom < 5; ++zoom) {
            const cY3DTextureBufferInfo* info = Texture(id + 256 * zoom);
            ASSERT_NE(info, nullptr) << id << " zoom " << zoom;
            EXPECT_EQ(info->width, 128u);
            EXPECT_EQ(info->height, 128u);
            EXPECT_EQ(info->levelCount, 8u) << "every mipmap level down to 1 x 1";
            // Opaque, and not one flat colour.
            const uint8* p = info->pixels[0];
            uint32 lo = 0xFFFFFFFF, hi = 0;
            for (uint32 i = 0; i < 128 * 128; ++i) {
                const uint32 v = load_le32(p + 4 * i);
                EXPECT_EQ(v >> 24, 0xFFu);
                const uint32 sum = (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF);
                lo = std::min(lo, sum), hi = std::max(hi, sum);
            }
            EXPECT_GT(hi - lo, 12u) << id;
        }
    }
    for (uint32 zoom = 0; zoom < 5; ++zoom)
        EXPECT_NE(Texture(0x09187300 + zoom), nullptr);
    const cY3DTextureBufferInfo* ripple = Texture(0xE9A44A88);
    ASSERT_NE(ripple, nullptr);
    EXPECT_EQ(ripple->frameCount, 8u);
    const cY3DTextureBufferInfo* edge = Texture(0xCA5CC9C0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->width, 257u) << "one thickness for every vertex of the largest city's edge";
    EXPECT_EQ(Texture(0xA990B2F0), nullptr) << "the grid is bound by instance: the shared group";
    EXPECT_TRUE(rm->GetResource(cKWPersistResourceKey(kY3DFSHTextureType, kVXSharedTextureGroup, 0xA990B2F0),
                                kIY3DResTextureIID, texture.AsPPVoidParam(), 0, nullptr));
    EXPECT_NE(Texture(0x69EFB7DA), nullptr);
}

// The soft masks, the shadows' and the lava's scorch mark, are drawn clamped to their edge: the
// border texels are what the ground all around shows, so they must be clear, while the middle half
// (the shadow's own square) keeps the full colour.
TEST_F(TerrainTextures, SoftMasksAreWholeOverTheMiddleHalfAndClearAtTheBorder) {
    const struct {
        uint32 instance, group, alpha;
        const char* what;
    } masks[] = {{0xAA592B77, kVXSharedTextureGroup, 0xFF, "the shadow mask"},
                 {0x0999D1B7, kVXTerrainTextureGroup, 0xE0, "the scorch mark"}};
    for (const auto& mask : masks) {
        SCOPED_TRACE(mask.what);
        const cY3DTextureBufferInfo* info = Texture(mask.instance, mask.group);
        ASSERT_NE(info, nullptr);
        const uint32 w = info->width, h = info->height;
        ASSERT_EQ(w, 64u);
        ASSERT_EQ(h, 64u);
        auto alpha = [&](uint32 x, uint32 y) { return load_le32(info->pixels[0] + 4 * (y * w + x)) >> 24; };
        uint32 border = 0;
        for (uint32 i = 0; i < w; ++i)
            border = std::max({border, alpha(i, 0), alpha(i, h - 1), alpha(0, i), alpha(w - 1, i)});
        EXPECT_EQ(border, 0u) << "the highest alpha on the border";
        for (uint32 y = h / 4; y < 3 * h / 4; ++y)
            for (uint32 x = w / 4; x < 3 * w / 4; ++x)
                ASSERT_EQ(alpha(x, y), mask.alpha) << x << ", " << y;
    }
}

TEST(TerrainTextureSources, BrokenDescriptionsAreReportedByFileAndLine) {
    const struct {
        std::string text;
        uint32 line;
        const char* message;
    } table[] = {
        {"ground 1 64 #112233 #445566 marble\n", 1, "unknown pattern"},
        {"ground 1 48 #112233 #445566 soil\n", 1, "powers of two"},
        {"ground 0 64 #112233 #445566 soil\n", 1, "1 to 255"},
        {"ground 1 64 #11223 #445566 soil\n", 1, "#RRGGBB"},
        {"ground 1 64 #112233 soil\n", 1, "expected ground"},
        {"# a comment\nhill 1 64 #112233 #445566 soil\n", 2, "unknown kind"},
        {"frames 0x10 64 0 #112233 #445566 ripple\n", 1, "1 to 64 frames"},
        {"texture 0x10 600 1 #112233 #445566 soil\n", 1, "1 to 512"},
        {"ground 1 64 #112233 #445566 soil\ntexture 0x201 8 8 #112233 #445566 soil\n", 2, "used twice"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        rulestest::ScratchFolder sources, out;
        sources.Write("terrain/broken.textures", row.text);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
        ASSERT_GE(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "terrain/broken.textures");
        EXPECT_EQ(errors[0].line, row.line);
        EXPECT_NE(errors[0].message.find(row.message), std::string::npos) << errors[0].message;
    }
}

TEST(TerrainTextureSources, TheSameDescriptionGivesTheSameBytes) {
    const std::string text = "ground 3 16 #203040 #A0B0C0 rock\nframes 0x50 8 3 #FFFFFFFF #FF808080 ripple\n";
    std::vector<std::vector<uint8>> made;
    for (int run = 0; run < 2; ++run) {
        rulestest::ScratchFolder sources;
        sources.Write("terrain/a.textures", text);
        std::vector<tVXPackedRecord> records;
        std::vector<tVXPackError> errors;
        VXMakeTerrainTextures(sources.Path(), records, errors);
        ASSERT_TRUE(errors.empty());
        ASSERT_EQ(records.size(), 6u); // five zooms and one animated texture
        EXPECT_EQ(records[4].instance, 3u + 4 * 256);
        made.push_back(records[0].bytes);
    }
    EXPECT_EQ(made[0], made[1]);
}

} // namespace
