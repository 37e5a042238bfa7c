// The bridge specialization language: counts, reversed sections, pieces per step, heights, scopes,
// "stop", and bad texts that stop with their line named while keeping what came before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "networks/bridges/vx9_bridge_specialization_parser.h"

namespace {

struct Parsed {
    bool ok = false;
    std::string error;
    std::vector<cVX9NetworkBridgeTypeInfo> bridges;
};

// One bridge type, id 16, spans 2 to 20.
Parsed ParseSpec(const std::string& text, uint32 perStep = 1) {
    Parsed p;
    p.bridges.resize(1);
    p.bridges[0].bridgeId = 16;
    p.bridges[0].minimumLength = 2;
    p.bridges[0].maximumLength = 20;
    cVX9BridgeSpecializationParser parser(p.bridges, perStep);
    p.ok = parser.Parse(text.data(), text.size());
    p.error = parser.Error();
    return p;
}

std::vector<float> Heights(const cVX9NetworkBridgeSpecialization& s) { return s.heights; }
std::vector<float> PieceHeights(const cVX9NetworkBridgeSpecialization& s) {
    std::vector<float> out;
    for (const auto& p : s.pieces)
        out.push_back(p.height);
    return out;
}

TEST(BridgeSpecialization, TextsGiveTheirDecks) {
    const struct {
        const char* name;
        const char* text;
        uint32 perStep;
        int32 length;
        std::vector<float> pieces, heights;
        std::vector<uint32> models;
    } cases[] = {
        {"a piece without a rise keeps the deck level", "bridge 16\nlength 3\npiece 3*<0x100,0>\nend\nend\n", 1, 3,
         {0, 0, 0}, {0, 0, 0, 0}, {0x100, 0x100, 0x100}},
        {"rises and offsets", "bridge 16\nlength 2\npiece <1,0,1.5> <2,0,-0.5,0.25>\nend\nend", 1, 2, {0, 1.75f},
         {0, 1.5f, 1.0f}, {1, 2}},
        {"a section reversed twice runs on from where the last ended",
         "section ramp\npiece <1,0,1> <2,1,2>\nend\nbridge 16\nlength 4\npiece 2*rev(ramp)\nend\nend", 1, 4,
         {-2, -3, -5, -6}, {0, -2, -3, -5, -6}, {2, 1, 2, 1}},
        {"a forward section shifted to the current height",
         "section up\npiece <7,0,1> <7,0,1>\nend\nbridge 16\nlength 5\npiece <6,0,3> up\nend\nend", 1, 5, {0, 3, 4},
         {0, 3, 4, 5}, {6, 7, 7}},
        {"two pieces a step: six pieces add three heights", "bridge 16\nlength 3\npiece 6*<1,0,1>\nend\nend", 2, 3,
         {0, 0, 1, 1, 2, 2}, {0, 1, 2, 3}, {1, 1, 1, 1, 1, 1}},
        {"a height line raises every piece and height of its body, the first too",
         "bridge 16\nlength 2\npiece <1,0,1> <1,0,1>\nheight 5\nend\nend", 1, 2, {5, 6}, {5, 6, 7}, {1, 1}},
        {"a global section wins over the bridge's of the same name",
         "section s\npiece <1,0>\nend\nbridge 16\nsection s\npiece <2,0>\nend\nlength 2\npiece s\nend\nend", 1, 2,
         {0}, {0, 0}, {1}},
        {"a length made of an earlier length, forward and reversed",
         "bridge 16\nlength 2\npiece <1,0,1> <2,0,1>\nend\nlength 6\npiece length(2) rev(length(2))\nend\nend", 1, 6,
         {0, 1, 1, 0}, {0, 1, 2, 1, 0}, {1, 2, 2, 1}},
        {"a section that names itself takes its earlier definition",
         "section a\npiece <1,0,1>\nend\nsection a\npiece a a\nend\nbridge 16\nlength 2\npiece a\nend\nend", 1, 2,
         {0, 1}, {0, 1, 2}, {1, 1}},
        {"comments, semicolons and blank lines", "# decks\n\nbridge 16 # the one\nlength 2; piece <1,0> ; end\nend\n",
         1, 2, {0}, {0, 0}, {1}},
    };
    for (const auto& c : cases) {
        const Parsed p = ParseSpec(c.text, c.perStep);
        ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
        const auto& map = p.bridges[0].specializations;
        ASSERT_EQ(map.count(c.length), 1u) << c.name;
        const cVX9NetworkBridgeSpecialization& s = map.at(c.length);
        EXPECT_EQ(PieceHeights(s), c.pieces) << c.name;
        EXPECT_EQ(Heights(s), c.heights) << c.name;
        std::vector<uint32> models;
        for (const auto& piece : s.pieces)
            models.push_back(piece.modelId);
        EXPECT_EQ(models, c.models) << c.name;
    }
}

TEST(BridgeSpecialization, ReversedPiecesTurnHalfWayAndAttributesAreKept) {
    const Parsed p = ParseSpec("section s\npiece <1,1>:pylon,0.5 <2,0>:end <3,3>:2\nend\nbridge 16\nlength 3\n"
                               "piece rev(s)\nend\nend");
    ASSERT_TRUE(p.ok) << p.error;
    const auto& pieces = p.bridges[0].specializations.at(3).pieces;
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].modelId, 3u);
    EXPECT_EQ(pieces[0].orientation, 1u) << "3 turned half way";
    EXPECT_FLOAT_EQ(pieces[0].value, 2.0f);
    EXPECT_EQ(pieces[1].kind, 2u);
    EXPECT_FLOAT_EQ(pieces[1].value, -1.0f) << "no value given";
    EXPECT_EQ(pieces[2].kind, 1u);
    EXPECT_EQ(pieces[2].orientation, 3u);
    EXPECT_FLOAT_EQ(pieces[2].value, 0.5f);
}

TEST(BridgeSpecialization, StopEndsTheTextAndAnUnendedBridgeEndsWithIt) {
    Parsed p = ParseSpec("bridge 16\nlength 2\npiece <1,0>\nend\nend\nstop\nbridge 99\nrubbish");
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.bridges[0].specializations.size(), 1u);
    p = ParseSpec("bridge 16\nlength 2\npiece <1,0>\nend");
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.bridges[0].specializations.size(), 1u);
}

TEST(BridgeSpecialization, BadTextsStopWithTheirLineNamedAndKeepWhatCameBefore) {
    const std::string before = "bridge 16\nlength 2\npiece <1,0>\nend\n";
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } cases[] = {
        {"a repeat count past the limit", before + "length 3\npiece 5000*<1,0>\nend\nend", "line 6"},
        {"a count of four thousand million", before + "length 3\npiece 4294967295*<1,0>\nend\nend", "line 6"},
        {"a count too large to read", before + "length 3\npiece 99999999999*<1,0>\nend\nend", "line 6"},
        {"a length outside the type's range", before + "length 21\npiece <1,0>\nend\nend", "line 5"},
        {"a length given twice", before + "length 2\npiece <1,0>\nend\nend", "line 5"},
        {"a bridge id not in the list", before + "end\nbridge 17\nend", "line 6"},
        {"a section found in no scope", before + "length 3\npiece nothing\nend\nend", "line 6"},
        {"a section that names itself before it exists", before + "section a\npiece a\nend\nend", "line 6"},
        {"a length not read yet", before + "length 3\npiece length(9)\nend\nend", "line 6"},
        {"a section naming a length", before + "section s\npiece length(2)\nend\nend", "line 6"},
        {"an unclosed literal", before + "length 3\npiece <1,0\nend\nend", "line 6"},
        {"a negative model id", before + "length 3\npiece <-1,0>\nend\nend", "line 6"},
        {"a word that means nothing", before + "end\nbridges 16", "line 6"},
        {"more pieces than a deck may hold", before + "length 3\npiece 1000*<1,0> 1000*<1,0>\nend\n"
                                             "length 4\npiece 1000*length(3)\nend\nend", "line 9"},
    };
    for (const auto& c : cases) {
        const Parsed p = ParseSpec(c.text);
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(p.error.rfind(std::string(c.line) + ":", 0), 0u) << c.name << ": " << p.error;
        EXPECT_EQ(p.bridges[0].specializations.count(2), 1u) << c.name << ": the earlier length stays";
        EXPECT_LE(p.bridges[0].specializations.size(), 2u) << c.name;
        for (const auto& [length, s] : p.bridges[0].specializations)
            EXPECT_LE(s.pieces.size(), kVX9SpecializationMaxPieces) << c.name;
    }
}

TEST(SpecializationLexer, TokensNumbersAndEnds) {
    cVX9SpecializationLexer lexer;
    const std::string text = "abc_1 0x1F 017 12 -3 -.5 2.25 <;\n# note\n";
    lexer.SetSource(text.data(), text.size());
    EXPECT_EQ(lexer.NextToken(), cVX9SpecializationLexer::kIdent);
    EXPECT_EQ(lexer.Text(), "abc_1");
    uint32 u = 0;
    ASSERT_TRUE(lexer.ParseUint(u));
    EXPECT_EQ(u, 0x1Fu);
    ASSERT_TRUE(lexer.ParseUint(u));
    EXPECT_EQ(u, 15u) << "a leading 0 reads as octal";
    ASSERT_TRUE(lexer.ParseUint(u));
    EXPECT_EQ(u, 12u);
    EXPECT_FALSE(lexer.ParseUint(u)) << "a negative whole number is refused";
    float f = 0;
    ASSERT_TRUE(lexer.ParseFloat(f));
    EXPECT_FLOAT_EQ(f, -0.5f);
    ASSERT_TRUE(lexer.ParseFloat(f));
    EXPECT_FLOAT_EQ(f, 2.25f);
    EXPECT_EQ(lexer.NextToken(), '<');
    EXPECT_EQ(lexer.NextToken(), cVX9SpecializationLexer::kEnd) << "a semicolon ends a statement";
    EXPECT_EQ(lexer.NextToken(), cVX9SpecializationLexer::kEnd);
    EXPECT_EQ(lexer.NextToken(), cVX9SpecializationLexer::kEnd) << "the comment's line";
    EXPECT_TRUE(lexer.AtEnd());
}

} // namespace
