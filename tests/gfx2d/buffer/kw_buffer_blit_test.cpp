#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace {

using CT = cKWBufferColorType;

cJNAutoRefCount<cKWBuffer> MakeBuffer(uint32 w, uint32 h, CT type) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, type));
    return b;
}

// Pixel (x, y) of the pattern: a value that names its place.
uint32 Pattern(int32 x, int32 y) {
    return 0xFF000000u | uint32(x * 16 + y);
}

cJNAutoRefCount<cKWBuffer> Patterned(uint32 w, uint32 h) {
    auto b = MakeBuffer(w, h, MakeColorType(9));
    for (int32 y = 0; y < int32(h); ++y)
        for (int32 x = 0; x < int32(w); ++x)
            b->SetPixel(x, y, Pattern(x, y));
    return b;
}

TEST(KWBufferBlit, ANegativeDestinationShiftsTheSourceAndShrinksTheCopy) {
    auto src = Patterned(10, 10);
    auto dst = MakeBuffer(10, 10, MakeColorType(9));
    const uint32 counter = dst->GetChangeCounter();
    ASSERT_TRUE(dst->Blt(src, cJNRect(0, 0, 8, 8), cJNRect(-3, -2, 0, 0), nullptr));
    EXPECT_EQ(dst->GetChangeCounter(), counter + 1);
    for (int32 y = 0; y < 10; ++y)
        for (int32 x = 0; x < 10; ++x) {
            const bool inside = x < 5 && y < 6; // 3 columns narrower, 2 rows shorter
            EXPECT_EQ(dst->GetPixel(x, y), inside ? Pattern(x + 3, y + 2) : 0u) << x << "," << y;
        }
    const cJNRect clip(1, 1, 2, 2);
    dst->Fill(0, nullptr);
    ASSERT_TRUE(dst->Blt(src, cJNRect(0, 0, 8, 8), cJNRect(0, 0, 0, 0), &clip));
    EXPECT_EQ(dst->GetPixel(1, 1), Pattern(1, 1));
    EXPECT_EQ(dst->GetPixel(2, 1), 0u);
    EXPECT_FALSE(dst->Blt(src, cJNRect(0, 0, 8, 8), cJNRect(10, 0, 0, 0), nullptr));
}

TEST(KWBufferBlit, TheSourceRectangleIsClampedToTheSource) {
    auto src = Patterned(4, 4);
    auto dst = MakeBuffer(10, 10, MakeColorType(9));
    // Asks for 8 x 8 pixels starting 2 left of and 1 above a 4 x 4 source.
    ASSERT_TRUE(dst->Blt(src, cJNRect(-2, -1, 6, 7), cJNRect(1, 1, 0, 0), nullptr));
    for (int32 y = 0; y < 10; ++y)
        for (int32 x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 6;
            EXPECT_EQ(dst->GetPixel(x, y), inside ? Pattern(x - 3, y - 2) : 0u) << x << "," << y;
        }
    EXPECT_FALSE(dst->Blt(src, cJNRect(4, 0, 8, 4), cJNRect(0, 0, 0, 0), nullptr)); // wholly outside
}

TEST(KWBufferBlit, TheKeyLeavesPixelsWhoseColourBitsMatchWhateverTheirAlpha) {
    for (uint32 destType : {6u, 9u}) {
        auto src = MakeBuffer(3, 1, MakeColorType(6));
        src->SetPixel(0, 0, 0x801F); // blue, alpha set
        src->SetPixel(1, 0, 0x001F); // blue, alpha clear
        src->SetPixel(2, 0, 0xFC00); // red
        src->SetTransparency(0x801F);
        auto dst = MakeBuffer(3, 1, MakeColorType(destType));
        const uint32 grey = dst->ConvertRGBValueToNative(100, 100, 100);
        dst->Fill(grey, nullptr);
        ASSERT_TRUE(dst->Blt(src, cJNRect(0, 0, 3, 1), cJNRect(0, 0, 0, 0), nullptr));
        EXPECT_EQ(dst->GetPixel(0, 0), grey);
        EXPECT_EQ(dst->GetPixel(1, 0), grey);
        EXPECT_EQ(dst->GetPixel(2, 0), dst->ConvertRGBValueToNative(255, 0, 0)) << destType;
    }
}

TEST(KWBufferBlit, ConvertsBetweenEveryPairOfLayouts) {
    // Full-strength primaries survive every conversion exactly.
    const uint8 colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
    for (uint32 s = 4; s <= 9; ++s)
        for (uint32 d = 4; d <= 9; ++d) {
            auto src = MakeBuffer(5, 1, MakeColorType(s));
            for (int32 i = 0; i < 5; ++i)
                src->SetPixel(i, 0,
                              src->ConvertRGBValueToNative(colours[i][0], colours[i][1], colours[i][2]));
            auto dst = MakeBuffer(5, 1, MakeColorType(d));
            ASSERT_TRUE(dst->Blt(src, cJNRect(0, 0, 5, 1), cJNRect(0, 0, 0, 0), nullptr));
            for (int32 i = 0; i < 5; ++i) {
                uint8 r, g, b;
                ASSERT_TRUE(dst->ConvertNativeValueToRGB(dst->GetPixel(i, 0), r, g, b));
                EXPECT_EQ(r, colours[i][0]) << s << "->" << d;
                EXPECT_EQ(g, colours[i][1]) << s << "->" << d;
                EXPECT_EQ(b, colours[i][2]) << s << "->" << d;
            }
        }
}

TEST(KWBufferBlit, OverlappingCopiesWithinOneBufferReadBeforeTheyWrite) {
    auto b = Patterned(6, 6);
    ASSERT_TRUE(b->Blt(b, cJNRect(0, 0, 4, 4), cJNRect(1, 1, 0, 0), nullptr)); // down and right
    for (int32 y = 1; y < 5; ++y)
        for (int32 x = 1; x < 5; ++x)
            EXPECT_EQ(b->GetPixel(x, y), Pattern(x - 1, y - 1)) << x << "," << y;
    auto c = Patterned(6, 6);
    ASSERT_TRUE(c->Blt(c, cJNRect(1, 1, 5, 5), cJNRect(0, 0, 0, 0), nullptr)); // up and left
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(c->GetPixel(x, y), Pattern(x + 1, y + 1)) << x << "," << y;
}

TEST(KWBufferBlit, TypesWithoutALayoutCopyOnlyToTheirOwnType) {
    auto a = MakeBuffer(4, 2, MakeColorType(2));
    auto b = MakeBuffer(4, 2, MakeColorType(2));
    for (int32 x = 0; x < 4; ++x)
        a->SetPixel(x, 1, uint32(10 + x));
    ASSERT_TRUE(b->Blt(a, cJNRect(1, 0, 4, 2), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(b->GetPixel(0, 1), 11u);
    EXPECT_EQ(b->GetPixel(2, 1), 13u);
    EXPECT_EQ(b->GetPixel(3, 1), 0u);
    // The key applies to the bytes as they are; within one buffer the rows are read before they
    // are overwritten, also when the copy moves down over itself.
    ASSERT_TRUE(a->SetTransparency(12));
    auto k = MakeBuffer(4, 2, MakeColorType(2));
    k->Fill(99, nullptr);
    ASSERT_TRUE(k->Blt(a, cJNRect(0, 1, 4, 2), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(k->GetPixel(1, 0), 11u);
    EXPECT_EQ(k->GetPixel(2, 0), 99u) << "the key's pixel is left";
    EXPECT_EQ(k->GetPixel(3, 0), 13u);
    ASSERT_TRUE(a->RemoveTransparency());
    auto m = MakeBuffer(2, 5, MakeColorType(2));
    for (int32 y = 0; y < 5; ++y)
        for (int32 x = 0; x < 2; ++x)
            m->SetPixel(x, y, uint32(10 * y + x + 1));
    ASSERT_TRUE(m->Blt(m, cJNRect(0, 0, 2, 4), cJNRect(0, 1, 0, 0), nullptr));
    for (int32 y = 1; y < 5; ++y)
        for (int32 x = 0; x < 2; ++x)
            EXPECT_EQ(m->GetPixel(x, y), uint32(10 * (y - 1) + x + 1)) << x << "," << y;
    // An 8-bit source has no channels to convert into a 16-bit buffer: nothing is copied.
    auto c = MakeBuffer(4, 2, MakeColorType(5));
    EXPECT_FALSE(c->Blt(a, cJNRect(0, 0, 4, 2), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(c->GetPixel(1, 1), 0u);
    // A source without pixels copies nothing and says so.
    cJNAutoRefCount<cKWBuffer> none(new cKWBuffer);
    EXPECT_FALSE(c->Blt(none, cJNRect(0, 0, 4, 2), cJNRect(0, 0, 0, 0), nullptr));
}

TEST(KWBufferBlit, ABitCountThatDisagreesWithTheTypeIsNotReadOrWrittenInTheTypesLayout) {
    // A buffer keeps the type and bit count it is given; ARGB8888 with 16 bits holds 2-byte
    // pixels, which the 4-byte layout of its type would read and write past.
    auto narrow = MakeBuffer(8, 4, CT(CT::kColorTypeARGB8888, 16));
    auto wide = MakeBuffer(8, 4, MakeColorType(9));
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 8; ++x) {
            narrow->SetPixel(x, y, uint32(0x100 + x * 4 + y));
            wide->SetPixel(x, y, Pattern(x, y));
        }
    EXPECT_FALSE(wide->Blt(narrow, cJNRect(0, 0, 8, 4), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_FALSE(narrow->Blt(wide, cJNRect(0, 0, 8, 4), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(wide->GetPixel(7, 3), Pattern(7, 3));
    EXPECT_EQ(narrow->GetPixel(7, 3), 0x100u + 7 * 4 + 3);
    // Two such buffers of one type and size copy their pixels as they are.
    auto other = MakeBuffer(8, 4, CT(CT::kColorTypeARGB8888, 16));
    ASSERT_TRUE(other->Blt(narrow, cJNRect(0, 0, 8, 4), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(other->GetPixel(7, 3), 0x100u + 7 * 4 + 3);
    EXPECT_EQ(other->GetPixel(0, 0), 0x100u);
}

TEST(KWBufferBlit, RectanglesAtTheEndsOfTheRangeAreClippedWithoutOverflow) {
    auto src = Patterned(4, 4);
    auto dst = MakeBuffer(8, 8, MakeColorType(9));
    EXPECT_TRUE(dst->Fill(0xFF010203, cJNRect(-2000000000, -2000000000, 2000000000, 2000000000), nullptr));
    EXPECT_EQ(dst->GetPixel(7, 7), 0xFF010203u);
    // The destination pixels map to source pixels far left of and above the source: nothing.
    EXPECT_FALSE(
        dst->Blt(src, cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), cJNRect(0, 0, 0, 0), nullptr));
    // Starting inside, the same huge rectangle copies what there is.
    EXPECT_TRUE(dst->Blt(src, cJNRect(1, 1, INT32_MAX, INT32_MAX), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(dst->GetPixel(2, 2), Pattern(3, 3));
    EXPECT_EQ(dst->GetPixel(3, 3), 0xFF010203u);
    EXPECT_FALSE(dst->Blt(src, cJNRect(0, 0, 4, 4), cJNRect(INT32_MAX, INT32_MAX, 0, 0), nullptr));
    EXPECT_FALSE(dst->Blt(src, cJNRect(0, 0, 4, 4), cJNRect(INT32_MIN, INT32_MIN, 0, 0), nullptr));
    EXPECT_TRUE(dst->DrawLine(0, 0, 7, 3, 1, 0xFFFFFFFF)); // thicker than any buffer
}

} // namespace
