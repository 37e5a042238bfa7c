// Edge words, rule texts and their expansion into every turn and mirror, and lookups.
#include <gtest/gtest.h>

#include <vector>

#include "networks/tool/rules/vx9_tile_rules.h"

namespace {

TEST(TileEdges, CountsMasksMergesAndTransforms) {
    EXPECT_EQ(VX9CountNonzeroEdges(0x01030103), 4u);
    EXPECT_EQ(VX9GetActiveEdgeMask(0x01030103), 0xFu);
    EXPECT_EQ(VX9CountNonzeroEdges(0x00030100), 2u);
    EXPECT_EQ(VX9GetActiveEdgeMask(0x00030100), 0x6u);
    EXPECT_EQ(VX9CountNonzeroEdges(0x08), 0u) << "subtype bits alone are no edge";
    EXPECT_EQ(VX9GetActiveEdgeMask(0x04000000), 0x8u) << "a grouped edge counts";

    const struct {
        uint32 own, other, merged;
    } merges[] = {
        {0x00000000, 0x00000302, 0x00000302}, {0x00000001, 0x00000002, 0x00000002}, {0x00000001, 0x00000003, 0x00000002},
        {0x00000003, 0x00000001, 0x00000002}, {0x00000002, 0x00000001, 0x00000002}, {0x0000000B, 0x00000002, 0x0000000A},
        {0x00000104, 0, 0x00000104},
    };
    for (const auto& m : merges) {
        cVX9TileNeighborhoodCompact w(m.own);
        w.Merge(cVX9TileNeighborhoodCompact(m.other));
        EXPECT_EQ(w.word, m.merged) << std::hex << m.own << " + " << m.other;
    }

    cVX9TileNeighborhoodCompact w(0x00010203);
    EXPECT_EQ(w.GetRotationalEquivalent(1).word, 0x01020300u);
    EXPECT_EQ(cVX9TileNeighborhoodCompact(0x00000103).GetMirrorImageEquivalent().word, 0x00010300u)
        << "west and east swap, diagonals turn the other way";
    EXPECT_EQ(cVX9TileNeighborhoodCompact(0x1A).GetMirrorImageEquivalent().word, 0x002A0000u)
        << "straight subtype bits 4 and 5 swap";

    const struct {
        uint32 edge, dir;
        uint8 byte;
    } directions[] = {{0, 0, 2}, {0, 4, 2}, {1, 0, 0}, {0, 1, 3}, {2, 3, 1}, {1, 1, 1}, {3, 6, 2}};
    for (const auto& d : directions) {
        cVX9TileNeighborhoodCompact e(0x04040404);
        e.SetEdgeConnectionDirection(d.edge, d.dir);
        EXPECT_EQ(e.GetEdgeCondition(d.edge), uint8(d.byte | 4)) << d.edge << " " << d.dir << ": grouped bit kept";
    }
}

TEST(TileRules, MetaPositionsTurnMirrorAndStayInTheirTable) {
    for (uint8 m = 0; m < kVX9MetaPositionCount; ++m) {
        int32 dx = 0, dz = 0;
        ASSERT_TRUE(nVX9MetaPos::ConvertMetaToRelativePos(m, dx, dz));
        EXPECT_EQ(nVX9MetaPos::ConvertRelativeToMetaPos(dx, dz), m);
        int32 rx = 0, rz = 0;
        nVX9MetaPos::ConvertMetaToRelativePos(nVX9MetaPos::GetRotationalEquivalentOfMetaPos(m, 1), rx, rz);
        EXPECT_EQ(std::make_pair(rx, rz), std::make_pair(-dz, dx)) << int(m) << ": a quarter turn";
        int32 mx = 0, mz = 0;
        nVX9MetaPos::ConvertMetaToRelativePos(nVX9MetaPos::GetMirrorImageEquivalentOfMetaPos(m), mx, mz);
        EXPECT_EQ(std::make_pair(mx, mz), std::make_pair(-dx, dz));
    }
    int32 dx = 7, dz = 7;
    EXPECT_FALSE(nVX9MetaPos::ConvertMetaToRelativePos(25, dx, dz));
    EXPECT_EQ(nVX9MetaPos::ConvertRelativeToMetaPos(3, 0), 255);
}

class FixedHood final : public cVX9TileNeighborhood {
public:
    FixedHood(uint32 centre, std::vector<std::pair<uint8, uint32>> around, uint32 blockedMeta = 255)
        : mAround(std::move(around)), mBlocked(blockedMeta) {
        mCentre = centre;
    }
    bool IsValidSolutionPos(uint8 meta) override { return meta != mBlocked; }
    void ComputeCompactRepresentation(uint8 meta, uint32& out) override {
        out = meta == 0 ? mCentre : 0;
        for (auto& [m, w] : mAround)
            if (m == meta)
                out = w;
    }

private:
    std::vector<std::pair<uint8, uint32>> mAround;
    uint8 mBlocked;
};

size_t VariantCount(const std::string& text) {
    cVX9TileEvaluator e;
    EXPECT_TRUE(e.AddRulesFromText(text));
    return e.Rules().size();
}

TEST(TileRules, ExpansionMakesEachDistinctVariantOnce) {
    EXPECT_EQ(VariantCount("#Transmogrify\n1,2,0,0,0\n3,0,1,0,0\n"), 4u) << "an end: four turns, mirrors the same";
    EXPECT_EQ(VariantCount("#Transmogrify\n1,2,0,2,0\n3,0,1,0,0\n"), 2u) << "a straight";
    EXPECT_EQ(VariantCount("#Transmogrify\n1,2,2,2,2\n3,0,1,0,0\n"), 1u);
    EXPECT_EQ(VariantCount("#Transmogrify\n1,3,0,0,0\n2,1,1,0,0,0\n3,0,1,0,0\n"), 8u) << "a diagonal with a neighbour";
    EXPECT_EQ(VariantCount("#Transmogrify\nnoflip,1,3,0,0,0\n2,1,1,0,0,0\n3,0,1,0,0\n"), 4u);
    EXPECT_EQ(VariantCount("#Transmogrify\nnotrans,1,3,0,0,0\n3,0,1,0,0\n"), 1u);
    EXPECT_EQ(VariantCount("#plain\n1,3,0,0,0\n3,0,1,0,0\n"), 1u) << "no expansion without #Transmogrify";

    cVX9TileEvaluator refused;
    EXPECT_FALSE(refused.AddRulesFromText("1,2,0,0,0\n3,0,1,0,0\n")) << "the first token must begin with #";
    EXPECT_TRUE(refused.Rules().empty());
}

TEST(TileRules, TextsEndAtMalformedRulesAndKeepWhatCameBefore) {
    const struct {
        const char* text;
        size_t rules;
    } cases[] = {
        {"#\n1,2,0,0,0\n3,0,0x4B00,0,0\n1,0,2,0,0\n", 1},             // the last rule has no tile
        {"#\n1,0,2,0,0\n1,2,0,0,0\n3,0,7,0,0\n", 2},                  // a tileless rule in the middle
        {"#\n1,2,0,0,0\n3,0,7,0,0\n1,0,2,0,0\n3,25,7,0,0\n", 1},      // a meta position past the block
        {"#\n1,2,0,0,0\n3,0,7,0,0\n1,0,2,0,0\n2,31,?,?,?,?\n3,0,7,0,0\n", 1},
        {"#\n;1,2,0,0,0\n 1,2,0,2,0\n3,0,7,0,0\n", 1},                // ';' only as the first character
        {"#\n1,2,0,0\n", 0},
        {"#\nbanana\n1,2,0,0,0\n3,0,7,0,0\n", 0},
    };
    for (const auto& c : cases) {
        cVX9TileEvaluator e;
        e.AddRulesFromText(c.text);
        EXPECT_EQ(e.Rules().size(), c.rules) << c.text;
    }
    cVX9TileEvaluator hex;
    hex.AddRulesFromText("#\n1,2,0,0,0\n3,0,4B00,1,1\n");
    ASSERT_EQ(hex.Rules().size(), 1u);
    const cVX9TileInfo& tile = hex.Rules().begin()->second.tiles[0];
    EXPECT_EQ(tile.pieceId, 0x4B00u) << "a hex letter makes the id hexadecimal";
    EXPECT_EQ(tile.orientation, 0x81);
}

TEST(TileRules, LookupsTestNeighboursAndTargets) {
    cVX9TileEvaluator e;
    ASSERT_TRUE(e.AddRulesFromText("#\n"
                                   "1,2,0,2,0\n2,5,12,?,?,?\n3,0,100,0,0\n"  // east neighbour's west edge subtype 1
                                   "1,2,0,2,0\n2,5,2,?,?,?\n3,0,200,0,0\n3,5,201,0,0\n"
                                   "1,2,0,2,0\n2,5,?,?,?,?\n3,0,300,0,0\n"));
    const std::vector<cVX9TileInfo>* tiles = nullptr;
    FixedHood subtype(0x00020002, {{5, 0x0A}});
    ASSERT_TRUE(e.Lookup(subtype, tiles));
    EXPECT_EQ((*tiles)[0].pieceId, 100u);
    FixedHood plain(0x00020002, {{5, 0x02}});
    ASSERT_TRUE(e.Lookup(plain, tiles));
    EXPECT_EQ((*tiles)[0].pieceId, 200u) << "\"2\" does not match subtype 1, \"12\" does not match 2";
    FixedHood blocked(0x00020002, {{5, 0x02}}, 5);
    ASSERT_TRUE(e.Lookup(blocked, tiles));
    EXPECT_EQ((*tiles)[0].pieceId, 300u) << "a rule whose tile lands on another network is passed over";
    FixedHood none(0x00000202, {});
    EXPECT_FALSE(e.Lookup(none, tiles));
    EXPECT_EQ(tiles, nullptr);
}

TEST(TileRules, TurnsOfResultTilesFollowTheirMirror) {
    const cVX9TileInfo plain{7, 1, 1}, mirrored{7, 1, 0x81};
    EXPECT_EQ(plain.GetRotationalEquivalent(1).orientation, 2);
    EXPECT_EQ(plain.GetRotationalEquivalent(1).metaPos, 3);
    EXPECT_EQ(mirrored.GetRotationalEquivalent(1).orientation, 0x80);
    EXPECT_EQ(plain.GetMirrorImageEquivalent().orientation, 0x81);
    EXPECT_EQ(plain.GetMirrorImageEquivalent().metaPos, 5);
}

} // namespace
