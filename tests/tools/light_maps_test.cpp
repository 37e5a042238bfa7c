// The lighting's colour-map descriptions: day maps blend their keys by hour (over midnight too) into
// the rows of their months, environment maps light each direction from the sun and the sky, and a
// line that does not parse, or a day map that misses a month, is reported by file and line.
#include <gtest/gtest.h>

#include "props/rules/rules_test_support.h"
#include "tools/data_packer/light_maps.h"

namespace {

std::vector<tVXSkinBitmap> Make(const std::string& text, std::vector<tVXPackError>& errors) {
    rulestest::ScratchFolder sources;
    sources.Write("lighting/a.lighting", text);
    std::vector<tVXSkinBitmap> maps;
    VXMakeLightMaps(sources / "lighting/a.lighting", "lighting/a.lighting", maps, errors);
    return maps;
}

TEST(LightMaps, DayMapsBlendTheirKeysByHourAndMonth) {
    std::vector<tVXPackError> errors;
    // Eight columns (three hours each), four rows (three months each).
    const auto maps = Make("daymap 0x0917660E 8 4\n"
                           "months 0-5 6=#000000 18=#FFFFFF\n"
                           "months 6-11 0=#102030\n",
                           errors);
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    ASSERT_EQ(maps.size(), 1u);
    const tVXSkinBitmap& m = maps[0];
    EXPECT_EQ(m.instance, 0x0917660Eu);
    EXPECT_EQ(m.group, kVXLightMapGroup);
    ASSERT_EQ(m.pixels.size(), 32u);
    // Row 0 (January): 0 h and 3 h lie on the way from 18 h over midnight to 6 h; 6 h and 18 h are
    // the keys; 12 h half way.
    EXPECT_EQ(m.pixels[0], 0xff808080u);
    EXPECT_EQ(m.pixels[1], 0xff404040u);
    EXPECT_EQ(m.pixels[2], 0xff000000u);
    EXPECT_EQ(m.pixels[4], 0xff808080u);
    EXPECT_EQ(m.pixels[6], 0xffffffffu);
    EXPECT_EQ(m.pixels[7], 0xffbfbfbfu);
    EXPECT_EQ(m.pixels[8], m.pixels[0]) << "row 1 (April) has the same months' line";
    EXPECT_EQ(m.pixels[16], 0xff102030u) << "a single key holds all day";
    EXPECT_EQ(m.pixels[31], 0xff102030u);
}

TEST(LightMaps, EnvironmentMapsLightTheSideFacingTheSun) {
    std::vector<tVXPackError> errors;
    // The sun low in the west (-x), the sky light straight above.
    const auto maps = Make("envmap 0x0917660C 4 #202020 #C00000 -1,0,0 #000040 0,1,0\n", errors);
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    ASSERT_EQ(maps.size(), 1u);
    const std::vector<uint32>& p = maps[0].pixels;
    ASSERT_EQ(p.size(), 16u);
    // Column 0 faces -x (towards the sun), column 3 +x: the sun's red only on the left; the sky's
    // blue strongest at the centre, where the surfaces face up.
    EXPECT_GT(p[4] >> 16 & 0xff, p[5] >> 16 & 0xff);
    EXPECT_EQ(p[7] >> 16 & 0xff, 0x20u) << "no sun on the side away from it";
    EXPECT_GT(p[5] & 0xff, p[4] & 0xff);
    EXPECT_EQ(p[0] & 0xff, 0x20u) << "a corner faces sideways: no sky";
    EXPECT_EQ(p[5], (p[6] & 0xff00ffffu) | (p[5] & 0x00ff0000u))
        << "left and right of centre differ in red only";
}

TEST(LightMaps, BadLinesAndMissingMonthsAreReportedByLine) {
    std::vector<tVXPackError> errors;
    const auto maps = Make("months 0-11 0=#000000\n" // 1: no map yet
                           "daymap 0x1 24 12\n"      // 2: misses months 6 to 11
                           "months 0-5 0=#000000 12=#FFFFFF\n"
                           "daymap 0x2 24 12\n"
                           "months 0-11 12=#FFFFFF 6=#000000\n" // 5: hours out of order
                           "daymap 0x3 24 12\n"
                           "months 0-11 0=#000000\n"
                           "months 3 0=#000000\n"                               // 8: month given twice
                           "envmap 0x4 0 #000000 #000000 0,1,0 #000000 0,1,0\n" // 9: size 0
                           "envmap 0x5 4 #000000 #000000 0,0,0 #000000 0,1,0\n" // 10: no direction
                           "daymap 0x6 24 12\n"
                           "months 0-12 0=#000000\n" // 12: no month 12
                           "dusk 0x7\n"              // 13: unknown word
                           "envmap 0x8 4 #000000 #FFFFFF 0,1,0 #000000 0,1,0\n"
                           "envmap 0x8 4 #000000 #FFFFFF 0,1,0 #000000 0,1,0\n", // 15: used twice
                           errors);
    std::vector<uint32> lines;
    for (const tVXPackError& e : errors)
        lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<uint32>{1, 2, 5, 8, 9, 10, 12, 13, 15}));
    ASSERT_EQ(maps.size(), 1u) << "only the one good map is made";
    EXPECT_EQ(maps[0].instance, 0x8u);
}

} // namespace
