#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "gfx2d/color/color_spaces.h"

namespace {

using namespace gfx2d;
using Triple = std::tuple<int, int, int>;

TEST(ColorSpaces, PrimariesAndSecondariesHaveTheirByteHues) {
    struct Case {
        uint8 r, g, b;
        int hsbHue, hlsHue;
    };
    const Case cases[] = {{255, 0, 0, 0, 0},       {255, 255, 0, 42, 42}, {0, 255, 0, 85, 85},
                          {0, 255, 255, 127, 128}, {0, 0, 255, 170, 170}, {255, 0, 255, 212, 214}};
    for (const Case& c : cases) {
        uint8 h, s, v, l, s2;
        RGBToHSB(c.r, c.g, c.b, h, s, v);
        EXPECT_EQ(Triple(h, s, v), Triple(c.hsbHue, 255, 255));
        RGBToHLS(c.r, c.g, c.b, h, l, s2);
        EXPECT_EQ(Triple(h, l, s2), Triple(c.hlsHue, 127, 255));
    }
}

TEST(ColorSpaces, GreysHaveNoHueOrSaturation) {
    for (int grey : {0, 1, 128, 255}) {
        uint8 h, s, v, l;
        RGBToHSB(uint8(grey), uint8(grey), uint8(grey), h, s, v);
        EXPECT_EQ(Triple(h, s, v), Triple(0, 0, grey));
        float fh, fs, fv, fl;
        RGBToHSB(uint8(grey), uint8(grey), uint8(grey), fh, fs, fv);
        EXPECT_EQ(fh, 0.0f);
        EXPECT_EQ(fs, 0.0f);
        EXPECT_EQ(fv, float(grey));
        RGBToHLS(uint8(grey), uint8(grey), uint8(grey), h, l, s);
        EXPECT_EQ(Triple(h, l, s), Triple(0, grey, 0));
        RGBToHLS(uint8(grey), uint8(grey), uint8(grey), fh, fl, fs);
        EXPECT_FLOAT_EQ(fl, float(grey / 255.0));
        EXPECT_EQ(fs, 0.0f);
    }
}

TEST(ColorSpaces, BackToRgb) {
    uint8 r, g, b;
    HSBToRGB(uint8(77), uint8(0), uint8(99), r, g, b); // no saturation: the brightness byte
    EXPECT_EQ(Triple(r, g, b), Triple(99, 99, 99));
    HSBToRGB(120.0f, 0.0f, 0.5f, r, g, b);
    EXPECT_EQ(Triple(r, g, b), Triple(127, 127, 127));
    uint8 r0, g0, b0;
    HSBToRGB(360.0f, 1.0f, 1.0f, r, g, b);
    HSBToRGB(0.0f, 1.0f, 1.0f, r0, g0, b0);
    EXPECT_EQ(Triple(r, g, b), Triple(r0, g0, b0));
    EXPECT_EQ(Triple(r, g, b), Triple(255, 0, 0));
    HSBToRGB(120.0f, 1.0f, 1.0f, r, g, b);
    EXPECT_EQ(Triple(r, g, b), Triple(0, 255, 0));
    HSBToRGB(uint8(170), uint8(255), uint8(255), r, g, b); // sector 3.98: blue with a trace of green
    EXPECT_EQ(Triple(r, g, b), Triple(0, 3, 255));

    HLSToRGB(uint8(50), uint8(77), uint8(0), r, g, b);
    EXPECT_EQ(Triple(r, g, b), Triple(77, 77, 77));
    uint8 h, l, s;
    RGBToHLS(255, 255, 255, h, l, s);
    EXPECT_EQ(Triple(h, l, s), Triple(0, 255, 0));
    HLSToRGB(h, l, s, r, g, b);
    EXPECT_EQ(Triple(r, g, b), Triple(255, 255, 255));
    HLSToRGB(0.0f, 0.5f, 1.0f, r, g, b);
    EXPECT_EQ(Triple(r, g, b), Triple(255, 0, 0));
    HLSToRGB(240.0f, 0.5f, 0.0005f, r, g, b); // below the float grey threshold
    EXPECT_EQ(Triple(r, g, b), Triple(127, 127, 127));
}

TEST(ColorSpaces, FloatHuesFarOutsideTheTurnTakeTheLastSector) {
    // A hue past the range of a sector number (or no number at all) falls in the sector of every
    // other value, as a hue of a few turns does, instead of an undefined conversion.
    const struct {
        float hue;
        int r, g, b;
    } cases[] = {{420.0f, 255, 0, 255},
                 {1e30f, 255, 0, 255},
                 {-1e30f, 255, 0, 255},
                 {INFINITY, 255, 0, 0},
                 {std::nanf(""), 255, 0, 0}};
    for (const auto& c : cases) {
        uint8 r, g, b;
        HSBToRGB(c.hue, 1.0f, 1.0f, r, g, b);
        EXPECT_EQ(Triple(r, g, b), Triple(c.r, c.g, c.b)) << c.hue;
    }
}

TEST(ColorSpaces, ComplementsRoundTripAndBlackSaturates) {
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                uint8 c, y, m, k, rr, gg, bb;
                RGBToCYM(uint8(r), uint8(g), uint8(b), c, y, m);
                CYMToRGB(c, y, m, rr, gg, bb);
                EXPECT_EQ(Triple(rr, gg, bb), Triple(r, g, b));
                RGBToCYMK(uint8(r), uint8(g), uint8(b), c, y, m, k);
                EXPECT_EQ(std::min({c, y, m}), 0);
                CYMKToRGB(c, y, m, k, rr, gg, bb);
                EXPECT_EQ(Triple(rr, gg, bb), Triple(r, g, b));
            }
    uint8 r, g, b;
    CYMKToRGB(200, 0, 0, 100, r, g, b); // more ink than white: black, not a wrapped 211
    EXPECT_EQ(Triple(r, g, b), Triple(0, 155, 155));
}

TEST(ColorSpaces, FloatFormsGiveDegreesAndFractionsAndComeBack) {
    // Primaries and secondaries at full and half strength: hue in degrees, HSB brightness on the
    // 0 to 255 scale, HLS lightness and both saturations as fractions.
    const struct {
        uint8 r, g, b;
        float hue;
    } cases[] = {{255, 0, 0, 0.0f},   {255, 255, 0, 60.0f},  {0, 255, 0, 120.0f},
                 {0, 255, 255, 180.0f}, {0, 0, 255, 240.0f}, {255, 0, 255, 300.0f}};
    for (const auto& c : cases) {
        float h, s, v, l;
        RGBToHSB(c.r, c.g, c.b, h, s, v);
        EXPECT_FLOAT_EQ(h, c.hue) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_FLOAT_EQ(s, 1.0f);
        EXPECT_FLOAT_EQ(v, 255.0f);
        RGBToHLS(c.r, c.g, c.b, h, l, s);
        EXPECT_FLOAT_EQ(h, c.hue);
        EXPECT_FLOAT_EQ(l, 0.5f);
        EXPECT_FLOAT_EQ(s, 1.0f);
    }
    float h, s, v, l;
    RGBToHLS(200, 100, 100, h, l, s); // lightness above one half: delta / (510 - sum)
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(l, 300.0f / 510.0f);
    EXPECT_FLOAT_EQ(s, 100.0f / 210.0f);
    RGBToHSB(100, 50, 200, h, s, v); // blue the largest: 4 + (r - g) / delta sextants
    EXPECT_FLOAT_EQ(h, 60.0f * (4.0f + 50.0f / 150.0f));
    EXPECT_FLOAT_EQ(s, 150.0f / 200.0f);

    // The float forms lose only the final truncation on the way back.
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51) {
                uint8 rr, gg, bb;
                RGBToHSB(uint8(r), uint8(g), uint8(b), h, s, v);
                HSBToRGB(h, s, v / 255.0f, rr, gg, bb);
                EXPECT_EQ(Triple(std::abs(rr - r) <= 1, std::abs(gg - g) <= 1, std::abs(bb - b) <= 1),
                          Triple(true, true, true))
                    << "HSB " << r << "," << g << "," << b << " came back " << int(rr) << "," << int(gg) << ","
                    << int(bb);
                RGBToHLS(uint8(r), uint8(g), uint8(b), h, l, s);
                HLSToRGB(h, l, s, rr, gg, bb);
                EXPECT_EQ(Triple(std::abs(rr - r) <= 1, std::abs(gg - g) <= 1, std::abs(bb - b) <= 1),
                          Triple(true, true, true))
                    << "HLS " << r << "," << g << "," << b << " came back " << int(rr) << "," << int(gg) << ","
                    << int(bb);
            }
    // The byte HLS form comes back within its hue steps (256 to the turn).
    for (const Triple& c : {Triple(200, 100, 50), Triple(30, 60, 90), Triple(10, 250, 130)}) {
        uint8 bh, bl, bs, rr, gg, bb;
        RGBToHLS(uint8(std::get<0>(c)), uint8(std::get<1>(c)), uint8(std::get<2>(c)), bh, bl, bs);
        HLSToRGB(bh, bl, bs, rr, gg, bb);
        EXPECT_NEAR(rr, std::get<0>(c), 6);
        EXPECT_NEAR(gg, std::get<1>(c), 6);
        EXPECT_NEAR(bb, std::get<2>(c), 6);
    }
}

TEST(ColorSpaces, ByteHsbRoundTripStaysClose) {
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51) {
                uint8 h, s, v, rr, gg, bb;
                RGBToHSB(uint8(r), uint8(g), uint8(b), h, s, v);
                // The byte hue of RGBToHSB runs 255 to the turn, HSBToRGB reads 256: map it over.
                // Two truncated hue steps (about 2.8 degrees) move a channel by at most 12.
                HSBToRGB(uint8(h * 256 / 255), s, v, rr, gg, bb);
                EXPECT_NEAR(rr, r, 12);
                EXPECT_NEAR(gg, g, 12);
                EXPECT_NEAR(bb, b, 12);
            }
}

} // namespace
