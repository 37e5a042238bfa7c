// The alpha-blit system: its tables, and each blit on 5-5-5, 5-6-5 and 32-bit destinations against
// the per-channel rules, with keys, clipping, maps and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "gfx2d/blit/alpha_blit_system.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

using namespace gfx2d;

namespace {

using HeldAlphaBuffer = cJNAutoRefCount<cKWBuffer>;

HeldAlphaBuffer MakeAlphaBuffer(uint32 w, uint32 h, uint32 type) {
    HeldAlphaBuffer b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    b->Fill(0, nullptr);
    return b;
}

void Randomise(cIKWBuffer* b, std::mt19937& rng, uint32 mask) {
    for (int32 y = 0; y < int32(b->Height()); ++y)
        for (int32 x = 0; x < int32(b->Width()); ++x)
            b->SetPixel(x, y, rng() & mask);
}

class AlphaBlitSystem : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitAlphaSystem(MakeColorType(5))); }
};

TEST(AlphaTables, AsTheRulesBuildThem) {
    auto t = std::make_unique<cAlphaTables>();
    ASSERT_TRUE(BuildAlphaTables(MakeColorType(5), *t));
    auto blend = [&](uint32 s, uint32 d, uint32 z) { return t->blendTable5Bit[s * 1024 + d * 32 + z]; };
    EXPECT_EQ(blend(31, 0, 31), 30);
    EXPECT_EQ(blend(0, 31, 31), 0);
    for (uint32 s : {0u, 7u, 31u})
        for (uint32 d : {0u, 12u, 31u})
            EXPECT_EQ(blend(s, d, 0), d);
    EXPECT_EQ(t->shadeTable5Bit[31 * 32 + 0], 7);
    EXPECT_EQ(t->shadeTable5Bit[20 * 32 + 31], 31);
    for (uint32 c = 0; c < 32; ++c) {
        EXPECT_EQ(t->shadeTable5Bit[c * 32 + 15], c);
        EXPECT_EQ(t->shadeTable5Bit[c * 32 + 16], c);
    }
    EXPECT_EQ(t->shadeAlphaModificationTable[0 * 32 + 31], 0);
    EXPECT_EQ(t->shadeAlphaModificationTable[0 * 32 + 16], 8);
    EXPECT_EQ(t->shadeAlphaModificationTable[0 * 32 + 0], 15);
    EXPECT_EQ(t->shadeAlphaModificationTable[31 * 32 + 16], 23);
    EXPECT_EQ(t->defaultBrightTable[0xFFFF], 0xFFFF);
    EXPECT_EQ(t->defaultBrightTable[0x0841], 0x1082);
    EXPECT_EQ(t->defaultShadowTable[0xFFFF], 0x7BEF);
    ASSERT_TRUE(BuildAlphaTables(MakeColorType(4), *t));
    EXPECT_EQ(t->defaultShadowTable[0x7FFF], 0x3DEF);
    EXPECT_EQ(t->defaultShadowTable[0xFFFF], 0x3DEF);
    // A 32-bit screen's type gets the 5-5-5 defaults and the shade table all the same.
    ASSERT_TRUE(BuildAlphaTables(MakeColorType(9), *t));
    EXPECT_EQ(t->defaultShadowTable[0x7FFF], 0x3DEF);
    EXPECT_EQ(t->shadeTable5Bit[31 * 32 + 0], 7);
    EXPECT_FALSE(BuildAlphaTables(MakeColorType(3), *t));
    EXPECT_EQ(t->defaultShadowTable[0x7FFF], 0);
    EXPECT_EQ(t->shadeTable5Bit[31 * 32 + 0], 0);
    EXPECT_EQ(t->blendTable5Bit[31 * 1024 + 31], 30); // the blend table does not depend on the type
}

TEST_F(AlphaBlitSystem, TheFirstInitialisationDecides) {
    const uint16 bright = AlphaTables().defaultBrightTable[0x0841];
    EXPECT_TRUE(InitAlphaSystem(MakeColorType(9)));
    EXPECT_EQ(AlphaTables().defaultBrightTable[0x0841], bright);
    EXPECT_EQ(GetAlphaLevelCount(), 32u);
}

// A first start with a type that has no layout fails and leaves the system open: a later start
// for a 16-bit type builds the tables, and only then does the choice stand. (The child runs the
// test program afresh, before any other test has started the system.)
TEST(AlphaBlitSystemDeathTest, AFailedFirstStartDoesNotDecide) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool refused = !InitAlphaSystem(MakeColorType(3));
            const bool built = InitAlphaSystem(MakeColorType(5));
            const bool bright = AlphaTables().defaultBrightTable[0x0841] == 0x1082;
            const bool shade = AlphaTables().shadeTable5Bit[31 * 32 + 0] == 7;
            const bool kept = InitAlphaSystem(MakeColorType(9)) && InitAlphaSystem(MakeColorType(4)) &&
                              AlphaTables().defaultShadowTable[0xFFFF] == 0x7BEF;
            std::exit(refused && built && bright && shade && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every colour type the screen can hand out its 16-bit buffers (5 without a graphic system, 7 on a
// 16-bit screen, 9 on a 32-bit one; 4, 6 and 8 from a graphic system that names its type) starts
// the system, and a shade blit then scales each channel of every layout by the factor of its map
// value: min(top, trunc(c × factor)), with the alpha bits kept. The types without a layout are
// refused. Each start runs in a child of its own, before anything else has started the system.
TEST(AlphaBlitSystemDeathTest, EveryScreenTypeStartsTheSystemAndShadesEachLayout) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Probe {
        uint32 value; // map value
        float factor;
    };
    const Probe probes[] = {{0, 0.25f}, {9, 0.563f}, {15, 1.0f}, {24, 2.0f}, {31, 4.0f}};
    auto shadesEachLayout = [&](uint32 screenType) {
        if (!InitAlphaSystem(MakeColorType(screenType)))
            return false;
        bool ok = true;
        for (uint32 type : {4u, 5u, 6u, 9u}) {
            auto dst = MakeAlphaBuffer(5, 1, type), map = MakeAlphaBuffer(5, 1, 2);
            const uint32 pixel = type == 9   ? 0x80A01E07u
                                 : type == 5 ? (20u << 11) | (13u << 6) | 3u
                                             : 0x8000u | (20u << 10) | (13u << 5) | 3u;
            dst->Fill(pixel, nullptr);
            for (int32 i = 0; i < 5; ++i)
                map->SetPixel(i, 0, probes[i].value);
            ok = ShadeBlt(dst, map, cJNRect(0, 0, 5, 1), cJNPoint(0, 0), nullptr) && ok;
            for (int32 i = 0; i < 5; ++i) {
                const float f = probes[i].factor;
                auto scaled = [f](uint32 c, uint32 top) { return std::min(top, uint32(float(c) * f)); };
                uint32 want = 0;
                if (type == 9)
                    want = 0x80000000u | scaled(0xA0, 255) << 16 | scaled(0x1E, 255) << 8 | scaled(0x07, 255);
                else if (type == 5)
                    want = scaled(20, 31) << 11 | scaled(13, 31) << 6 | scaled(3, 31);
                else
                    want = 0x8000u | scaled(20, 31) << 10 | scaled(13, 31) << 5 | scaled(3, 31);
                if (probes[i].value == 15)
                    want = pixel;
                if (dst->GetPixel(i, 0) != want) {
                    std::fprintf(stderr, "screen type %u, layout %u, value %u: %#x, not %#x\n", screenType, type,
                                 probes[i].value, dst->GetPixel(i, 0), want);
                    ok = false;
                }
            }
        }
        return ok;
    };
    for (uint32 screenType : {4u, 5u, 6u, 7u, 8u, 9u}) {
        SCOPED_TRACE(screenType);
        EXPECT_EXIT(std::exit(shadesEachLayout(screenType) ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
    for (uint32 screenType : {0u, 1u, 2u, 3u, 10u}) {
        SCOPED_TRACE(screenType);
        EXPECT_EXIT(std::exit(InitAlphaSystem(MakeColorType(screenType)) ? 1 : 0), ::testing::ExitedWithCode(0),
                    "");
    }
}

// The expected pixel of a blend at level z in each layout (a 5-5-5 pixel keeps its top bit, a
// 32-bit pixel its alpha byte).
uint32 Expected(uint32 type, uint32 s, uint32 d, uint32 z) {
    auto mix = [z](uint32 a, uint32 b) { return (32 * b + z * a - z * b) >> 5; };
    if (type == 8 || type == 9) {
        uint32 out = d & 0xFF000000;
        for (uint32 sh : {0u, 8u, 16u})
            out |= mix((s >> sh) & 255, (d >> sh) & 255) << sh;
        return out;
    }
    if (type == 5)
        return mix(s >> 11, d >> 11) << 11 | mix((s >> 6) & 31, (d >> 6) & 31) << 6 | mix(s & 31, d & 31);
    return (d & 0x8000) | mix((s >> 10) & 31, (d >> 10) & 31) << 10 | mix((s >> 5) & 31, (d >> 5) & 31) << 5 |
           mix(s & 31, d & 31);
}

TEST_F(AlphaBlitSystem, AlphaBltBlendsEachPixelByItsMapLevelInEveryLayout) {
    std::mt19937 rng(140);
    for (uint32 type : {4u, 5u, 6u, 9u}) {
        const uint32 mask = type == 9 ? 0xFFFFFFFF : 0xFFFF;
        auto src = MakeAlphaBuffer(8, 6, type), dst = MakeAlphaBuffer(10, 8, type),
             map = MakeAlphaBuffer(8, 6, 2);
        Randomise(src, rng, mask);
        Randomise(dst, rng, mask);
        Randomise(map, rng, 31);
        const uint32 key = src->GetPixel(3, 2);
        src->SetTransparency(key);
        std::vector<uint32> before;
        for (int32 y = 0; y < 8; ++y)
            for (int32 x = 0; x < 10; ++x)
                before.push_back(dst->GetPixel(x, y));
        ASSERT_TRUE(AlphaBlt(src, dst, map, cJNRect(1, 1, 7, 5), cJNPoint(2, 3), nullptr));
        for (int32 y = 0; y < 8; ++y)
            for (int32 x = 0; x < 10; ++x) {
                const int32 sx = x - 2 + 1, sy = y - 3 + 1;
                const uint32 d = before[size_t(y * 10 + x)];
                uint32 want = d;
                if (sx >= 1 && sx < 7 && sy >= 1 && sy < 5 && src->GetPixel(sx, sy) != key)
                    want = Expected(type, src->GetPixel(sx, sy), d, map->GetPixel(sx, sy));
                ASSERT_EQ(dst->GetPixel(x, y), want) << "type " << type << " at " << x << "," << y;
            }
    }
}

TEST_F(AlphaBlitSystem, ConstantSelfAndHalfAlphaBlits) {
    auto src = MakeAlphaBuffer(2, 1, 5), dst = MakeAlphaBuffer(2, 1, 5), map = MakeAlphaBuffer(2, 1, 2);
    src->SetPixel(0, 0, 0xFFFF);
    src->SetPixel(1, 0, 0xF810); // blue 16
    ASSERT_TRUE(AlphaBltConstAlpha(src, dst, 0.5f, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), Expected(5, 0xFFFF, 0, 16));
    dst->Fill(0, nullptr);
    // An alpha that is not a number counts as 0, for the blits and for the shade weakening alike.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(AlphaBltConstAlpha(src, dst, nan, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), 0u);
    map->Fill(0, nullptr); // the darkest shade, pulled all the way to neutral
    dst->Fill(0xFFFF, nullptr);
    ASSERT_TRUE(ShadeBltWithAdditionalAlpha(dst, map, nan, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), 0xFFFFu);
    dst->Fill(0, nullptr);
    ASSERT_TRUE(AlphaBltSelfAlpha(src, dst, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), Expected(5, 0xFFFF, 0, 31));
    EXPECT_EQ(dst->GetPixel(1, 0), Expected(5, 0xF810, 0, 16));
    map->SetPixel(0, 0, 8);
    map->SetPixel(1, 0, 0);
    dst->Fill(0x1234, nullptr);
    ASSERT_TRUE(AlphaBltConstSource(0xFFFF, dst, map, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), Expected(5, 0xFFFF, 0x1234, 8));
    EXPECT_EQ(dst->GetPixel(1, 0), Expected(5, 0xFFFF, 0x1234, 0));
    // Half and half of the source and the colour; the key still holds.
    src->SetTransparency(0xF810);
    dst->Fill(0x1234, nullptr);
    ASSERT_TRUE(AlphaBltHalfAlphaVariableSource1ConstSource2(src, dst, 0x0000, cJNRect(0, 0, 2, 1),
                                                             cJNPoint(0, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), (15u << 11) | (15u << 6) | 15u);
    EXPECT_EQ(dst->GetPixel(1, 0), 0x1234u);
}

// A source rectangle spanning the whole 32-bit range, placed at the range's far corner, is cut to
// the source and the destination like any other: the same pixels as the whole source at (0, 0).
TEST_F(AlphaBlitSystem, RectanglesSpanningTheWholeRangeAreClippedLikeAnyOther) {
    std::mt19937 rng(141);
    auto src = MakeAlphaBuffer(4, 4, 5), map = MakeAlphaBuffer(4, 4, 2);
    Randomise(src, rng, 0xFFFF);
    Randomise(map, rng, 31);
    auto far = MakeAlphaBuffer(10, 8, 5), near = MakeAlphaBuffer(10, 8, 5);
    const cJNRect all(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    ASSERT_TRUE(AlphaBlt(src, far, map, all, cJNPoint(INT32_MIN, INT32_MIN), &all));
    ASSERT_TRUE(AlphaBlt(src, near, map, cJNRect(0, 0, 4, 4), cJNPoint(0, 0), nullptr));
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 10; ++x)
            EXPECT_EQ(far->GetPixel(x, y), near->GetPixel(x, y)) << x << "," << y;
    EXPECT_FALSE(AlphaBlt(src, far, map, cJNRect(0, 0, 4, 4), cJNPoint(INT32_MAX, INT32_MAX), nullptr));
    EXPECT_TRUE(AlphaBltNoClip(src, far, map, all, cJNPoint(INT32_MIN, 0))); // nothing it could draw
}

TEST_F(AlphaBlitSystem, RefusalsAndDestinationsWithoutALayout) {
    auto src = MakeAlphaBuffer(4, 4, 5), map = MakeAlphaBuffer(4, 4, 2);
    src->Fill(0xFFFF, nullptr);
    map->Fill(31, nullptr);
    for (uint32 type : {7u, 2u}) {
        auto dst = MakeAlphaBuffer(4, 4, type);
        EXPECT_TRUE(AlphaBlt(src, dst, map, cJNRect(0, 0, 4, 4), cJNPoint(0, 0), nullptr));
        EXPECT_EQ(dst->GetPixel(1, 1), 0u) << type;
    }
    auto dst = MakeAlphaBuffer(4, 4, 5);
    EXPECT_FALSE(AlphaBlt(src, dst, map, cJNRect(0, 0, 4, 4), cJNPoint(4, 0), nullptr)); // clipped away
    // A point left of the buffer shifts the source and the map.
    map->SetPixel(2, 0, 0);
    ASSERT_TRUE(AlphaBlt(src, dst, map, cJNRect(0, 0, 4, 1), cJNPoint(-2, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), 0u);
    EXPECT_EQ(dst->GetPixel(1, 0), Expected(5, 0xFFFF, 0, 31));
    // A buffer without pixels cannot be locked.
    HeldAlphaBuffer none(new cKWBuffer);
    EXPECT_FALSE(AlphaBltNoClip(src, none, map, cJNRect(0, 0, 1, 1), cJNPoint(0, 0)));
    // A map smaller than the source rectangle: nothing is read past it.
    auto small = MakeAlphaBuffer(2, 2, 2);
    dst->Fill(0, nullptr);
    EXPECT_TRUE(AlphaBltNoClip(src, dst, small, cJNRect(0, 0, 4, 4), cJNPoint(0, 0)));
    EXPECT_EQ(dst->GetPixel(0, 0), 0u);
}

TEST_F(AlphaBlitSystem, ShadeBlitsScaleEachChannelByTheMapValue) {
    for (uint32 type : {5u, 9u}) {
        auto dst = MakeAlphaBuffer(4, 1, type), map = MakeAlphaBuffer(4, 1, 2);
        const uint32 grey = type == 5 ? (20u << 11) | (20u << 6) | 20u : 0x80A0A0A0;
        dst->Fill(grey, nullptr);
        const uint8 values[4] = {15, 0, 31, 24};
        for (int32 i = 0; i < 4; ++i)
            map->SetPixel(i, 0, values[i]);
        ASSERT_TRUE(ShadeBlt(dst, map, cJNRect(0, 0, 4, 1), cJNPoint(0, 0), nullptr));
        EXPECT_EQ(dst->GetPixel(0, 0), grey); // neutral
        if (type == 5) {
            EXPECT_EQ(dst->GetPixel(1, 0), (5u << 11) | (5u << 6) | 5u);    // 20 × 0.25
            EXPECT_EQ(dst->GetPixel(2, 0), (31u << 11) | (31u << 6) | 31u); // clamped
        } else {
            EXPECT_EQ(dst->GetPixel(1, 0), 0x80282828u); // 160 × 0.25, alpha kept
            EXPECT_EQ(dst->GetPixel(3, 0), 0x80FFFFFFu); // 160 × 2 clamped
        }
        // A constant alpha of 0 makes every value neutral.
        dst->Fill(grey, nullptr);
        ASSERT_TRUE(
            ShadeBltWithAdditionalAlpha(dst, map, 0.0f, cJNRect(0, 0, 4, 1), cJNPoint(0, 0), nullptr));
        for (int32 i = 0; i < 4; ++i)
            EXPECT_EQ(dst->GetPixel(i, 0), grey);
    }
}

TEST_F(AlphaBlitSystem, DoublingShadeBlitsDrawTwoByTwoBlocks) {
    auto dst = MakeAlphaBuffer(8, 8, 5), map = MakeAlphaBuffer(2, 2, 2);
    const uint32 grey = (20u << 11) | (20u << 6) | 20u;
    dst->Fill(grey, nullptr);
    map->SetPixel(0, 0, 0);
    map->SetPixel(1, 0, 15);
    map->SetPixel(0, 1, 15);
    map->SetPixel(1, 1, 0);
    // 7 × 6 after clipping works on 6 × 6; as wide as the source draws nothing.
    EXPECT_TRUE(ShadeBltStretch(dst, map, cJNRect(0, 0, 2, 2), cJNRect(0, 0, 2, 2), nullptr));
    EXPECT_EQ(dst->GetPixel(0, 0), grey);
    ASSERT_TRUE(ShadeBltStretch(dst, map, cJNRect(0, 0, 2, 2), cJNRect(1, 1, 5, 5), nullptr));
    const uint32 dark = (5u << 11) | (5u << 6) | 5u;
    const char* rows[] = {"........", ".##.....", ".##.....", "...##...", "...##...", "........"};
    for (int32 y = 0; y < 6; ++y)
        for (int32 x = 0; x < 8; ++x)
            EXPECT_EQ(dst->GetPixel(x, y), rows[y][x] == '#' ? dark : grey) << x << "," << y;

    // An odd destination loses its last column and row: 5 x 5 draws the 4 x 4 blocks.
    dst->Fill(grey, nullptr);
    ASSERT_TRUE(ShadeBltStretch(dst, map, cJNRect(0, 0, 2, 2), cJNRect(2, 2, 7, 7), nullptr));
    const char* odd[] = {"........", "........", "..##....", "..##....", "....##..", "....##..", "........", "........"};
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 8; ++x)
            EXPECT_EQ(dst->GetPixel(x, y), odd[y][x] == '#' ? dark : grey) << "odd " << x << "," << y;

    // With an additional alpha: at 1 the map's values stand, at 0 every block is neutral.
    for (const float alpha : {1.0f, 0.0f}) {
        dst->Fill(grey, nullptr);
        ASSERT_TRUE(ShadeBltStretchWithAdditionalAlpha(dst, map, alpha, cJNRect(0, 0, 2, 2), cJNRect(0, 0, 4, 4),
                                                       nullptr));
        for (int32 y = 0; y < 4; ++y)
            for (int32 x = 0; x < 4; ++x)
                EXPECT_EQ(dst->GetPixel(x, y), alpha > 0 && (x < 2) == (y < 2) ? dark : grey)
                    << "alpha " << alpha << " " << x << "," << y;
    }
}

// A clipped destination whose source has no width or height at the lowest coordinate: the source
// keeps one column or row, which lies outside the map, so nothing is drawn.
TEST_F(AlphaBlitSystem, ADoublingShadeBlitOfAnEmptySourceAtTheLowestCoordinateDrawsNothing) {
    auto dst = MakeAlphaBuffer(8, 8, 5), map = MakeAlphaBuffer(2, 2, 2);
    map->Fill(15, nullptr);
    const uint32 grey = (20u << 11) | (20u << 6) | 20u;
    const cJNRect sources[] = {cJNRect(INT32_MIN, 0, INT32_MIN, 2), cJNRect(0, INT32_MIN, 2, INT32_MIN),
                               cJNRect(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN)};
    for (const cJNRect& source : sources) {
        dst->Fill(grey, nullptr);
        ShadeBltStretch(dst, map, source, cJNRect(-2, -2, 6, 6), nullptr);
        for (int32 y = 0; y < 8; ++y)
            for (int32 x = 0; x < 8; ++x)
                ASSERT_EQ(dst->GetPixel(x, y), grey) << source.left << "," << source.top << " at " << x << "," << y;
    }
}

// A 32-bit source's key is its colour bits, as the buffer itself tells transparent pixels: a keyed
// pixel whose alpha differs from the key's (a cursor's key pixels carry alpha 0) is left out by every
// keyed member, and a pixel of another colour with the key's alpha is drawn.
TEST_F(AlphaBlitSystem, ThirtyTwoBitKeysCompareTheColourBits) {
    using Blit = std::function<bool(cIKWBuffer*, cIKWBuffer*)>;
    const cJNRect all(0, 0, 3, 1);
    const Blit blits[] = {
        [&](cIKWBuffer* s, cIKWBuffer* d) {
            auto map = MakeAlphaBuffer(3, 1, 2);
            map->Fill(20, nullptr);
            return AlphaBlt(s, d, map, all, cJNPoint(0, 0), nullptr);
        },
        [&](cIKWBuffer* s, cIKWBuffer* d) {
            return AlphaBltConstAlpha(s, d, 0.5f, all, cJNPoint(0, 0), nullptr);
        },
        [&](cIKWBuffer* s, cIKWBuffer* d) { return AlphaBltSelfAlpha(s, d, all, cJNPoint(0, 0), nullptr); },
        [&](cIKWBuffer* s, cIKWBuffer* d) {
            return AlphaBltHalfAlphaVariableSource1ConstSource2(s, d, 0xFF00FF00, all, cJNPoint(0, 0),
                                                                nullptr);
        },
    };
    for (uint32 type : {8u, 9u})
        for (size_t i = 0; i < std::size(blits); ++i) {
            auto src = MakeAlphaBuffer(3, 1, type), dst = MakeAlphaBuffer(3, 1, type);
            src->SetTransparency(0xFFFF00FF);
            src->SetPixel(0, 0, 0x00FF00FF); // the key's colour at alpha 0
            src->SetPixel(1, 0, 0xFFFF00FF); // the key itself
            src->SetPixel(2, 0, 0xFFFF00FE); // one step off the key
            ASSERT_TRUE(src->IsPixelTransparent(0, 0));
            ASSERT_FALSE(src->IsPixelTransparent(2, 0));
            dst->Fill(0xFF204060, nullptr);
            ASSERT_TRUE(blits[i](src, dst));
            EXPECT_EQ(dst->GetPixel(0, 0), 0xFF204060u) << "type " << type << ", blit " << i;
            EXPECT_EQ(dst->GetPixel(1, 0), 0xFF204060u) << "type " << type << ", blit " << i;
            EXPECT_NE(dst->GetPixel(2, 0), 0xFF204060u) << "type " << type << ", blit " << i;
        }
}

// Blends whose source is their own destination, moved one or two pixels every way: the same
// pixels as from a separate copy of the source.
TEST_F(AlphaBlitSystem, ABufferBlendedOntoItselfReadsItsPixelsAsTheyWere) {
    using Blend = bool (*)(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* map, const cJNPoint& at);
    const std::pair<const char*, Blend> blends[] = {
        {"map", [](cIKWBuffer* s, cIKWBuffer* d, cIKWBuffer* m, const cJNPoint& at) {
             return AlphaBlt(s, d, m, cJNRect(3, 3, 7, 6), at, nullptr);
         }},
        {"constant", [](cIKWBuffer* s, cIKWBuffer* d, cIKWBuffer*, const cJNPoint& at) {
             return AlphaBltConstAlpha(s, d, 0.5f, cJNRect(3, 3, 7, 6), at, nullptr);
         }},
        {"self", [](cIKWBuffer* s, cIKWBuffer* d, cIKWBuffer*, const cJNPoint& at) {
             return AlphaBltSelfAlpha(s, d, cJNRect(3, 3, 7, 6), at, nullptr);
         }},
        {"half", [](cIKWBuffer* s, cIKWBuffer* d, cIKWBuffer*, const cJNPoint& at) {
             return AlphaBltHalfAlphaVariableSource1ConstSource2(s, d, 0, cJNRect(3, 3, 7, 6), at, nullptr);
         }},
    };
    std::mt19937 rng(7);
    auto map = MakeAlphaBuffer(12, 10, 2);
    Randomise(map, rng, 31);
    for (const uint32 type : {5u, 9u})
        for (const auto& [name, blend] : blends)
            for (int32 dy = -2; dy <= 2; ++dy)
                for (int32 dx = -2; dx <= 2; ++dx) {
                    auto self = MakeAlphaBuffer(12, 10, type), dest = MakeAlphaBuffer(12, 10, type),
                         source = MakeAlphaBuffer(12, 10, type);
                    std::mt19937 same(uint32(dx * 5 + dy + 100));
                    Randomise(self, same, type == 5 ? 0xFFFF : 0xFFFFFFFF);
                    dest->Blt(self, cJNRect(0, 0, 12, 10), cJNRect(0, 0, 12, 10), nullptr);
                    source->Blt(self, cJNRect(0, 0, 12, 10), cJNRect(0, 0, 12, 10), nullptr);
                    ASSERT_TRUE(blend(self, self, map, cJNPoint(3 + dx, 3 + dy)));
                    ASSERT_TRUE(blend(source, dest, map, cJNPoint(3 + dx, 3 + dy)));
                    for (int32 y = 0; y < 10; ++y)
                        for (int32 x = 0; x < 12; ++x)
                            ASSERT_EQ(self->GetPixel(x, y), dest->GetPixel(x, y))
                                << name << " type " << type << " moved " << dx << "," << dy << " at " << x << "," << y;
                }
}

// Map bytes come from files: a byte above 31 lies outside the tables and leaves its pixel, a
// constant alpha of 1 or more blends at the top level, and a doubling shade blit taller than twice
// its source reads no map row below the source.
TEST_F(AlphaBlitSystem, LevelsOutsideTheTablesNeverIndexThem) {
    const uint32 grey = (20u << 11) | (20u << 6) | 20u;
    auto src = MakeAlphaBuffer(3, 1, 5), dst = MakeAlphaBuffer(3, 1, 5), map = MakeAlphaBuffer(3, 1, 2);
    src->Fill(0xFFFF, nullptr);
    const uint8 bytes[3] = {32, 200, 255};
    for (int32 i = 0; i < 3; ++i)
        map->SetPixel(i, 0, bytes[i]);
    const cJNRect all(0, 0, 3, 1);
    const struct {
        const char* name;
        std::function<bool()> blit;
    } leaving[] = {
        {"AlphaBlt", [&] { return AlphaBlt(src, dst, map, all, cJNPoint(0, 0), nullptr); }},
        {"AlphaBltConstSource", [&] { return AlphaBltConstSource(0xFFFF, dst, map, all, cJNPoint(0, 0), nullptr); }},
        {"ShadeBlt", [&] { return ShadeBlt(dst, map, all, cJNPoint(0, 0), nullptr); }},
        {"ShadeBltWithAdditionalAlpha",
         [&] { return ShadeBltWithAdditionalAlpha(dst, map, 0.5f, all, cJNPoint(0, 0), nullptr); }},
    };
    for (const auto& c : leaving) {
        dst->Fill(grey, nullptr);
        EXPECT_TRUE(c.blit()) << c.name;
        for (int32 x = 0; x < 3; ++x)
            EXPECT_EQ(dst->GetPixel(x, 0), grey) << c.name << " at " << x;
    }
    for (const float alpha : {1.0f, 7.5f, std::numeric_limits<float>::infinity()}) {
        dst->Fill(grey, nullptr);
        ASSERT_TRUE(AlphaBltConstAlpha(src, dst, alpha, all, cJNPoint(0, 0), nullptr));
        EXPECT_EQ(dst->GetPixel(0, 0), Expected(5, 0xFFFF, grey, 31)) << alpha;
    }

    auto tall = MakeAlphaBuffer(4, 8, 5), dark = MakeAlphaBuffer(2, 2, 2);
    tall->Fill(grey, nullptr);
    dark->Fill(0, nullptr);
    ASSERT_TRUE(ShadeBltStretch(tall, dark, cJNRect(0, 0, 2, 2), cJNRect(0, 0, 4, 8), nullptr));
    for (int32 y = 0; y < 8; ++y)
        EXPECT_EQ(tall->GetPixel(1, y), y < 4 ? (5u << 11) | (5u << 6) | 5u : grey) << "row " << y;
}

TEST_F(AlphaBlitSystem, MaskBlitsSwapPixelsForTheirShadowOrBrightVariant) {
    auto mask = MakeAlphaBuffer(2, 1, 2);
    mask->SetPixel(0, 0, 1);
    auto d565 = MakeAlphaBuffer(2, 1, 5);
    d565->Fill(0x0841, nullptr);
    ASSERT_TRUE(BrightBlitConstAlpha(d565, mask, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(d565->GetPixel(0, 0), 0x1082u);
    EXPECT_EQ(d565->GetPixel(1, 0), 0x0841u);
    auto d32 = MakeAlphaBuffer(2, 1, 9);
    d32->Fill(0x80FF4020, nullptr);
    ASSERT_TRUE(ShadowBlitConstAlpha(d32, mask, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(d32->GetPixel(0, 0), 0x807F2010u);
    ASSERT_TRUE(BrightBlitConstAlpha(d32, mask, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(d32->GetPixel(0, 0), 0x80FE4020u);
}

// The shadow and bright variants follow the destination's own layout, whatever 16-bit layout the
// tables were built for (here 5-6-5): ARGB4444 halves and doubles each nibble and keeps its alpha,
// 5-5-5 its three fields and keeps its top bit as the blends do.
TEST_F(AlphaBlitSystem, MaskBlitsOnEveryLayoutShadeTheirOwnChannels) {
    auto mask = MakeAlphaBuffer(1, 1, 2);
    mask->SetPixel(0, 0, 1);
    struct Case {
        uint32 type, pixel, shadow, bright;
    };
    const Case cases[] = {
        {7, 0xF8C4, 0xF462, 0xFFF8}, {7, 0x8841, 0x8420, 0x8F82}, {4, 0x7FFF, 0x3DEF, 0x7FFF},
        {4, 0x8421, 0x8000, 0x8842}, {6, 0xFFFF, 0xBDEF, 0xFFFF}, {6, 0x0421, 0x0000, 0x0842},
        {5, 0xFFFF, 0x7BEF, 0xFFFF}, {5, 0x0841, 0x0020, 0x1082},
    };
    for (const Case& c : cases) {
        auto d = MakeAlphaBuffer(1, 1, c.type);
        d->SetPixel(0, 0, c.pixel);
        ASSERT_TRUE(ShadowBlitConstAlpha(d, mask, cJNRect(0, 0, 1, 1), cJNPoint(0, 0), nullptr));
        EXPECT_EQ(d->GetPixel(0, 0), c.shadow) << "type " << c.type << " shadow of " << std::hex << c.pixel;
        d->SetPixel(0, 0, c.pixel);
        ASSERT_TRUE(BrightBlitConstAlpha(d, mask, cJNRect(0, 0, 1, 1), cJNPoint(0, 0), nullptr));
        EXPECT_EQ(d->GetPixel(0, 0), c.bright) << "type " << c.type << " bright of " << std::hex << c.pixel;
    }
}

} // namespace
