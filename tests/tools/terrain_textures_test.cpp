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

// The road pieces open onto the edges their shapes join (u along +x, v along +z: edge 0 at u = 0,
// 1 at v = 0, 2 at u = 1, 3 at v = 1) at every zoom, clear elsewhere on the border; the arrows are
// drawn in the middle on clear ground.
TEST_F(TerrainTextures, RoadPiecesOpenOntoTheirEdgesAtEveryZoom) {
    const struct {
        uint32 id;
        bool open[4];
    } pieces[] = {{0x4B00, {false, false, false, true}}, {0x4C00, {false, true, false, true}},
                  {0x4C10, {false, true, false, true}},  {0x4D00, {false, false, true, true}},
                  {0x4E00, {false, true, true, true}},   {0x4F00, {true, true, true, true}},
                  {0x5200, {false, false, false, false}}};
    for (const auto& piece : pieces) {
        for (uint32 zoom = 0; zoom < 5; ++zoom) {
            SCOPED_TRACE(::testing::Message() << std::hex << piece.id << " zoom " << zoom);
            const cY3DTextureBufferInfo* info = Texture(piece.id + zoom, kVXSharedTextureGroup);
            ASSERT_NE(info, nullptr);
            const uint32 w = info->width, h = info->height;
            auto alpha = [&](uint32 x, uint32 y) { return load_le32(info->pixels[0] + 4 * (y * w + x)) >> 24; };
            // The middle of each edge, one texel in.
            const uint32 middle[4] = {alpha(0, h / 2 + 3), alpha(w / 2 + 3, 0), alpha(w - 1, h / 2 + 3),
                                      alpha(w / 2 + 3, h - 1)};
            for (int e = 0; e < 4; ++e)
                EXPECT_EQ(middle[e], piece.open[e] ? 0xFFu : 0u) << "edge " << e;
            EXPECT_EQ(alpha(0, 0), 0u) << "a corner is clear";
        }
    }
    uint32 headsSeen = 0;
    for (uint32 arrow : {0x0BE35EB0u, 0x0BE35EC0u}) {
        for (uint32 zoom = 0; zoom < 5; ++zoom) {
            const cY3DTextureBufferInfo* info = Texture(arrow + zoom, kVXSharedTextureGroup);
            ASSERT_NE(info, nullptr);
            const uint32 w = info->width;
            EXPECT_EQ(load_le32(info->pixels[0] + 4 * (w / 2 * w + w / 2)) >> 24, 0xFFu) << "the arrow's middle";
            EXPECT_EQ(load_le32(info->pixels[0]) >> 24, 0u);
            if (arrow == 0x0BE35EB0u && w >= 32) {
                // The head towards v = 0: wide a little above the middle, only the shaft below it.
                auto alphaAt = [&](float u, float v) {
                    return load_le32(info->pixels[0] + 4 * (uint32(v * float(w)) * w + uint32(u * float(w)))) >> 24;
                };
                EXPECT_EQ(alphaAt(0.6f, 0.35f), 0xFFu) << "zoom " << zoom;
                EXPECT_EQ(alphaAt(0.6f, 0.65f), 0u) << "zoom " << zoom;
                ++headsSeen;
            }
        }
    }
    EXPECT_GT(headsSeen, 0u) << "the larger arrows show which way they point";
    EXPECT_NE(Texture(0x00004A05, kVXSharedTextureGroup), nullptr) << "the road bed, one for all zooms";
    for (uint32 zoom = 0; zoom < 5; ++zoom)
        EXPECT_NE(Texture(0x5000 + zoom, kVXNetworkShadowGroup), nullptr) << "the overpass's shadow, zoom " << zoom;
    EXPECT_NE(Texture(0x6A1C0010), nullptr) << "the trench walls";
    EXPECT_NE(Texture(0x6A1C0020), nullptr) << "the trench floor";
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
