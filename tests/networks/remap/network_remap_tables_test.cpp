// The network manager's texture, shadow, shadow-by-edges and left-hand path rewrites: how their
// bytes compose, chains of entries, the edge table by network type, and the ini lines they read.
#include <gtest/gtest.h>

#include "networks/remap/vx9_network_remap_tables.h"
#include "networks/tool/data/vx9_network_resources.h"
#include "util/io/jn_ini_file.h"

namespace {

using Tables = cVX9NetworkRemapTables;

TEST(NetworkRemap, BytesCompose) {
    const struct {
        uint8 entry, caller, result;
    } cases[] = {
        {0x81, 0x02, 0x83}, // mirror, one turn onto two turns: a mirror and three turns
        {0x03, 0x82, 0x81}, // three turns onto a mirrored two: the mirror stays, one turn
        {0x01, 0x03, 0x00},
        {0x80, 0x80, 0x00}, // two mirrors undo each other
        {0x00, 0x81, 0x81},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tables::Compose(c.entry, c.caller), c.result) << int(c.entry) << " onto " << int(c.caller);
}

TEST(NetworkRemap, PreviewTexturesFollowTheTableInOrderAndChainWhenAsked) {
    Tables t;
    uint8 r = 0x02;
    EXPECT_EQ(t.MapPreviewTexture(0x4B03, r), 0x4B03u) << "an empty table changes nothing";
    EXPECT_EQ(r, 0x02);
    // 0x4Bxx becomes 0x5Bxx less its low bit, and goes on; 0x5Bxx becomes 0x6B00 + the low byte.
    t.AddTextureMapping(0x4B00, 0xFF00, 0x5B00, 0x00FF, 0x81, true, 0x0001);
    t.AddTextureMapping(0x5B00, 0xFF00, 0x6B00, 0x00FF, 0x03, false, 0);
    t.AddTextureMapping(0x6B00, 0xFF00, 0x7B00, 0, 0x01, false, 0);
    r = 0x02;
    EXPECT_EQ(t.MapPreviewTexture(0x4B03, r), 0x6B02u);
    EXPECT_EQ(r, Tables::Compose(0x03, Tables::Compose(0x81, 0x02))) << "both bytes, in order";
    r = 0x01;
    EXPECT_EQ(t.MapPreviewTexture(0x5B07, r), 0x6B07u) << "the second stops the walk";
    EXPECT_EQ(r, 0x00);
    r = 0x01;
    EXPECT_EQ(t.MapPreviewTexture(0x1234, r), 0x1234u);
    EXPECT_EQ(r, 0x01);
}

TEST(NetworkRemap, ShadowsByEdgesApplyOnlyToPiecesOfOneRaisedType) {
    Tables t;
    t.AddShadowMapping(0x5000, 0xF000, 0, 0, 0x01, false, 0); // base 0: by the edges
    t.AddShadowMapping(0x5000, 0xF000, 0x9000, 0x0FFF, 0, false, 0);
    t.AddShadowMappingByEdges(0, 0x22, 0xA000, 0, 0x80);          // a road record never applies
    t.AddShadowMappingByEdges(2, 0x22, 0xB000, 0x000F, 0x02);      // highway
    uint8 r = 0x00;
    EXPECT_EQ(t.MapShadowTexture(0x5013, r, 0x4, 0x22), 0xB003u);
    EXPECT_EQ(r, Tables::Compose(0x01, 0x02)) << "the record's byte replaces the caller's, then the entry's composes";
    r = 0x01;
    EXPECT_EQ(t.MapShadowTexture(0x5013, r, 0x1, 0x22), 0x9013u) << "a road piece skips to the next entry";
    EXPECT_EQ(r, 0x01);
    r = 0x00;
    EXPECT_EQ(t.MapShadowTexture(0x5013, r, 0x104, 0x22), 0x9013u) << "highway and light rail at once: none";
    r = 0x00;
    EXPECT_EQ(t.MapShadowTexture(0x5013, r, 0x4, 0x23), 0x9013u) << "no record under the key";
}

TEST(NetworkRemap, PathsAreRewrittenOnlyForLeftHandTraffic) {
    Tables t;
    t.AddUKPathMapping(0x4B00, 0xFF00, 0x8B00, 0x00FF);
    EXPECT_EQ(t.MapPath(0x4B12), 0x4B12u);
    t.SetUseUKPathRemapping(true);
    EXPECT_EQ(t.MapPath(0x4B12), 0x8B12u);
    EXPECT_EQ(t.MapPath(0x4C12), 0x4C12u);
}

TEST(NetworkRemap, IniLinesAreReadAsTheirSectionsSay) {
    const std::string ini =
        "[Texture remapping]\n"
        "a= 4b00 , ff00 , 5b00 , ff , 1 , 1 , 1 , 0x1\n"
        "b=0x5B00,0xFF00,0x6B00,0xFF\n"      // the missing fields are 0
        "c=1,2,3\n"                          // too few fields
        "d=1FFFFFFFF,2,3,4\n"                // past 32 bits: not a number
        "[Shadow remapping]\n"
        "a=5000,f000,0,0,2,0,0\n"
        "[Shadow edge remapping]\n"
        "a=highway, 22, b000, f, 1, 1\n"
        "b=Boat, 22, c000, f\n"              // no such network
        "c=" + std::string(65, 'R') + ",22,d000,f\n"
        "d=Monorail,22\n"
        "[UK path remapping]\n"
        "a=4b00,ff00,8b00,ff\n"
        "b=4b00,ff00\n";
    std::unique_ptr<cJNIniFile> file = VX9MakeIniFromText(ini);
    Tables t;
    t.Reload(*file);
    ASSERT_EQ(t.TextureTable().size(), 2u);
    const auto& first = t.TextureTable()[0];
    EXPECT_EQ(first.match, 0x4B00u);
    EXPECT_EQ(first.keep, 0xFFu);
    EXPECT_EQ(first.rotationAndFlip, 0x81);
    EXPECT_TRUE(first.keepGoing);
    EXPECT_EQ(first.subtract, 1u);
    EXPECT_EQ(t.TextureTable()[1].rotationAndFlip, 0);
    EXPECT_FALSE(t.TextureTable()[1].keepGoing);
    ASSERT_EQ(t.ShadowTable().size(), 1u);
    EXPECT_EQ(t.ShadowTable()[0].rotationAndFlip, 0x02);
    EXPECT_EQ(t.ShadowByEdgesCount(), 1u) << "the highway line, named in lower case";
    uint8 r = 0;
    EXPECT_EQ(t.MapShadowTexture(0x5003, r, 0x4, 0x22), 0xB003u);
    EXPECT_EQ(r, Tables::Compose(0x02, 0x81));
    EXPECT_EQ(t.PathTable().size(), 1u);
    uint8 turn = 0;
    EXPECT_EQ(t.MapPreviewTexture(0x4B03, turn), 0x6B02u);
    t.Reload(*VX9MakeIniFromText("[Other]\na=1,2,3,4\n"));
    EXPECT_TRUE(t.TextureTable().empty()) << "a reload empties the tables first";
}

} // namespace
