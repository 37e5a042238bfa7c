// Sprite-animation resources: the animation record's zoom tables and scales, the table record's
// size rule, lookups that stay inside the table, and frames walking along the sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ground/auto_ref_count.h"
#include "model3d/sprites/sprite_fixtures.h"
#include "persist/ram_record.h"

namespace model3dtest {
namespace {

TEST(Y3DResSpriteAnim, ZoomsSharingATableTakeScaledFrames) {
    const uint32 tables[5] = {0, 0, 0x900, 0x900, 0x900};
    auto anim = ReadSprite<cY3DResSpriteAnim>(kY3DResSpriteAnimType, SpriteAnimRecord(tables));
    ASSERT_TRUE(anim);
    const cY3DSpriteAnimData& d = anim->Data();
    EXPECT_EQ(d.textureInstance, 0x500u);
    EXPECT_EQ(d.frameCount, 8u);
    EXPECT_FLOAT_EQ(d.scale[4], 1.0f);
    EXPECT_FLOAT_EQ(d.scale[3], 73.0f / 146.0f);
    EXPECT_FLOAT_EQ(d.scale[2], 32.0f / 146.0f);
    // The two farthest zooms read as 0, which counts from the record's own instance.
    EXPECT_EQ(d.tableInstance[0], 0x100u);

    // Relative instances; zoom 4 naming the record itself takes the run below it.
    const uint32 relative[5] = {0, 0, 0x10, 0x10, 0};
    anim = ReadSprite<cY3DResSpriteAnim>(kY3DResSpriteAnimType, SpriteAnimRecord(relative));
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->Data().tableInstance[2], 0x110u);
    EXPECT_EQ(anim->Data().tableInstance[4], 0x110u);
    EXPECT_FLOAT_EQ(anim->Data().scale[4], 146.0f / 73.0f); // from zoom 3, whose frames are unscaled

    std::vector<uint8> bytes = SpriteAnimRecord(tables);
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ReadSprite<cY3DResSpriteAnim>(kY3DResSpriteAnimType, {bytes.begin(), bytes.begin() + n}))
            << n;
    bytes[0] ^= 1;
    EXPECT_FALSE(ReadSprite<cY3DResSpriteAnim>(kY3DResSpriteAnimType, bytes)) << "wrong tag";
}

TEST(Y3DResSpriteAnimTable, TheEntryCountMustFillTheRecord) {
    const std::vector<cY3DSpriteTableEntry> four(4, {0, 8, 0, 0, 32, 32, 16, 30});
    const std::vector<uint8> good = SpriteTableRecord(4, four);
    ASSERT_TRUE(ReadSprite<cY3DResSpriteAnimTable>(kY3DResSpriteAnimTableType, good));
    std::vector<uint8> longer = good;
    longer.push_back(0);
    std::vector<uint8> claims = good;
    store_le32(claims.data() + 32, 5);
    std::vector<uint8> noHeadings = good;
    store_le32(noHeadings.data() + 4, 0);
    std::vector<uint8> noElevations = good;
    store_le32(noElevations.data() + 8, 0);
    for (const auto& [what, bytes] : {std::pair{"a byte too many", longer},
                                      {"more entries than stored", claims},
                                      {"no headings", noHeadings},
                                      {"no elevation steps", noElevations},
                                      {"truncated", std::vector<uint8>(good.begin(), good.end() - 1)},
                                      {"no entries", SpriteTableRecord(4, {})}})
        EXPECT_FALSE(ReadSprite<cY3DResSpriteAnimTable>(kY3DResSpriteAnimTableType, bytes)) << what;
}

TEST(Y3DResSpriteAnimTable, LookupsFollowTheHeadingAndStayInTheTable) {
    std::vector<cY3DSpriteTableEntry> entries;
    for (uint8 h = 0; h < 4; ++h)
        entries.push_back({h, 8, 0, 0, 32, 32, 0, 0});
    auto table =
        ReadSprite<cY3DResSpriteAnimTable>(kY3DResSpriteAnimTableType, SpriteTableRecord(4, entries));
    ASSERT_TRUE(table);
    // Facing +x is heading 0; +z a quarter turn on; a view rotation turns it back.
    EXPECT_EQ(table->Lookup(1, 0, 0, 0).page, 0);
    EXPECT_EQ(table->Lookup(0, 0, 1, 0).page, 1);
    EXPECT_EQ(table->Lookup(-1, 0, 0, 0).page, 2);
    EXPECT_EQ(table->Lookup(0, 0, 1, 1).page, 0);
    // Directions the table was not made for (a heading just below -π, any elevation) still land on
    // an entry of the table.
    EXPECT_LT(table->Lookup(-1, 0, -1e-7f, 3).page, 4);
    EXPECT_LT(table->Lookup(0, 1, 0, 2).page, 4);
    // A table claiming more elevation steps than its entries cover answers its last entry.
    auto sparse =
        ReadSprite<cY3DResSpriteAnimTable>(kY3DResSpriteAnimTableType, SpriteTableRecord(4, entries, 64));
    ASSERT_TRUE(sparse);
    EXPECT_LT(sparse->Lookup(0, 0, -1, 0).page, 4);
}

TEST(Y3DResSpriteAnimTable, EveryViewRotationWrapsTheHeadingRoundTheCircle) {
    // Eight headings, entry h on page h. A sprite seen in view rotation r shows the heading it faces
    // less r quarter turns, taken round the full circle: facing just past -π in rotation 3 (a turn
    // of -5π/2 from heading 0) is three quarters round, not heading 0.
    constexpr uint32 kHeadings = 8;
    std::vector<cY3DSpriteTableEntry> entries;
    for (uint8 h = 0; h < kHeadings; ++h)
        entries.push_back({h, 8, 0, 0, 32, 32, 0, 0});
    auto table =
        ReadSprite<cY3DResSpriteAnimTable>(kY3DResSpriteAnimTableType, SpriteTableRecord(kHeadings, entries));
    ASSERT_TRUE(table);
    const double pi = std::numbers::pi;
    for (uint32 rotation = 0; rotation < 4; ++rotation) {
        for (int step = -15; step <= 15; ++step) {
            // Headings between the table's directions, so that rounding never sits on a tie.
            const double b = (step + 0.3) * pi / 16;
            double c = std::fmod(b - rotation * pi / 2, 2 * pi);
            if (c < 0)
                c += 2 * pi;
            const uint32 want = static_cast<uint32>(std::lround(c * kHeadings / (2 * pi))) % kHeadings;
            EXPECT_EQ(uint32(table->Lookup(float(std::cos(b)), 0, float(std::sin(b)), rotation).page), want)
                << "heading " << b << ", rotation " << rotation;
        }
    }
}

TEST(Y3DSpriteFrames, FramesRunAlongRowsThenDownThenOntoTheNextPage) {
    // A 256-pixel sheet, first frame at (200, 0), frames of 32 × 32: one frame fits on the first row.
    const cY3DSpriteTableEntry e{0, 8, 200, 0, 32, -32, 0, 0};
    struct Case {
        uint32 frame, page, x, y;
    };
    for (const Case& c : {Case{0, 0, 200, 0}, Case{1, 0, 0, 32}, Case{2, 0, 32, 32}, Case{8, 0, 224, 32},
                          Case{9, 0, 0, 64}, Case{1 + 8 * 7, 1, 0, 0}}) {
        const cY3DSpriteFrameRect r = Y3DSpriteFrameRect(e, c.frame);
        EXPECT_EQ(r.page, c.page) << c.frame;
        EXPECT_EQ(r.x, c.x) << c.frame;
        EXPECT_EQ(r.y, c.y) << c.frame;
    }
    // Frames wider than the sheet, or of no size, stay at the first frame.
    EXPECT_EQ(Y3DSpriteFrameRect({0, 4, 3, 5, 0, 8, 0, 0}, 7).x, 3u);
    EXPECT_EQ(Y3DSpriteFrameRect({0, 4, 3, 5, 100, 8, 0, 0}, 7).x, 3u);
}

TEST(Y3DResSpriteAnimFactory, MakesBothKindsAndWritesNothing) {
    cJNAutoRefCount<cY3DResSpriteAnimFactory> factory(new cY3DResSpriteAnimFactory);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(factory->CreateInstance(0x12345678, kIY3DResSpriteAnimIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(factory->CreateInstance(kY3DResSpriteAnimType, kIY3DResSpriteAnimTableIID, &out));
    ASSERT_TRUE(factory->CreateInstance(kY3DResSpriteAnimTableType, kIKWPersistResourceIID, &out));
    auto* table = static_cast<cIKWPersistResource*>(out);
    table->SetType(kY3DResSpriteAnimType); // a table under the animation's type is not read as one
    const uint32 tables[5] = {0, 0, 1, 1, 1};
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(SpriteAnimRecord(tables)));
    EXPECT_FALSE(factory->SerialRead(*table, *record));
    EXPECT_FALSE(factory->SerialWrite(*table, *record));
    table->Release();
    // Each kind answers its own interface id with itself.
    ASSERT_TRUE(factory->CreateInstance(kY3DResSpriteAnimType, kIY3DResSpriteAnimIID, &out));
    auto* animation = static_cast<cIY3DResSpriteAnim*>(out);
    void* again = nullptr;
    ASSERT_TRUE(static_cast<cIKWPersistResource*>(animation)->QueryInterface(kIY3DResSpriteAnimIID, &again));
    EXPECT_EQ(again, static_cast<void*>(animation));
    EXPECT_EQ(animation->Data().frameCount, 0u) << "nothing read yet";
    animation->Release();
    animation->Release();
    ASSERT_TRUE(factory->CreateInstance(kY3DResSpriteAnimTableType, kIY3DResSpriteAnimTableIID, &out));
    auto* sprites = static_cast<cIY3DResSpriteAnimTable*>(out);
    EXPECT_EQ(sprites->Data().headingCount, 0u);
    sprites->Release();
}

} // namespace
} // namespace model3dtest
