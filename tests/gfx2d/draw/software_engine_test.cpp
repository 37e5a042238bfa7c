#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "gfx2d/draw/kw_draw_context_render_to_buffer.h"
#include "gfx2d/draw/recording_engine.h"
#include "gfx2d/draw/software_draw_world.h"
#include "gfx2d/gfx2d_pictures.h"

namespace {

using namespace gfx2dtest;
using Op = cIKWDrawContext::eDrawingOp;

// A context drawing with the software engine into a 16 x 16 fixture of the given type.
class SoftwareEngine : public SoftwareDrawWorld {
protected:
    cJNAutoRefCount<cKWBuffer> Target(uint32 type, uint32 w = 16, uint32 h = 16) {
        cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
        EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
        context->SetTarget(b);
        EXPECT_NE(context->GetEngine(), nullptr);
        return b;
    }
    cKWDrawContextRenderToBuffer* Engine() {
        return static_cast<cKWDrawContextRenderToBuffer*>(context->GetEngine());
    }
};

uint32 Native(cIKWBuffer* b, uint32 argb) {
    return b->ConvertRGBValueToNative(uint8(argb >> 16), uint8(argb >> 8), uint8(argb));
}

TEST_F(SoftwareEngine, SolidFillsAndLinesLandOnTheirPixels) {
    for (uint32 type : {5u, 9u}) {
        auto b = Target(type);
        context->SetColor(0xFFFF0000);
        context->Fill(cJNRect(2, 2, 6, 5));
        context->SetColor(0xFF00FF00);
        context->Line(0, 15, 15, 0);
        for (int32 y = 0; y < 16; ++y)
            for (int32 x = 0; x < 16; ++x) {
                uint32 expected = 0;
                if (x + y == 15 && x != 15) // the end pixel lies in its diamond
                    expected = Native(b, 0xFF00FF00);
                else if (x >= 2 && x < 6 && y >= 2 && y < 5)
                    expected = Native(b, 0xFFFF0000);
                EXPECT_EQ(b->GetPixel(x, y), expected) << type << ": " << x << "," << y;
            }
        EXPECT_EQ(CompareWithExpected(PictureOf(b), "engine_fill_line_16x16.png"), "") << type;
    }
}

TEST_F(SoftwareEngine, InitFailsForTargetsWithoutASpanRenderer) {
    cJNAutoRefCount<cKWBuffer> odd(new cKWBuffer);
    ASSERT_TRUE(odd->Init(4, 4, cKWBufferColorType(cKWBufferColorType::kColorTypeNone, 24)));
    context->SetTarget(odd);
    EXPECT_EQ(context->GetEngine(), nullptr); // dropped: it must not draw
    context->Fill(cJNRect(0, 0, 4, 4));       // and nothing crashes
    EXPECT_FALSE(odd->IsLocked());
    auto b = Target(9);
    EXPECT_TRUE(b->IsLocked()); // the engine keeps its target locked
    context->Suspend();
    EXPECT_FALSE(b->IsLocked());
    context->Resume();
    EXPECT_TRUE(b->IsLocked());
    context->SetTarget(nullptr);
    EXPECT_FALSE(b->IsLocked());
}

TEST_F(SoftwareEngine, PixelsOfAnotherSizeThanTheirTypeAreNeitherDrawnIntoNorRead) {
    // ARGB8888 given 16 bits a pixel: rows of 2-byte pixels, which the 4-byte span renderers and
    // blitters of the type would run past.
    cJNAutoRefCount<cKWBuffer> narrow(new cKWBuffer);
    ASSERT_TRUE(narrow->Init(16, 16, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 16)));
    narrow->Fill(0x1234, nullptr);
    context->SetTarget(narrow);
    EXPECT_EQ(context->GetEngine(), nullptr) << "no engine for such a target";
    context->SetColor(0xFFFF0000);
    context->Fill(cJNRect(0, 0, 16, 16));
    EXPECT_EQ(narrow->GetPixel(15, 15), 0x1234u);
    EXPECT_FALSE(narrow->IsLocked());

    // As an image it is not read: a blit of it leaves the target as it was.
    auto b = Target(9);
    b->Fill(0xFF123456, nullptr);
    context->Blt(narrow, cJNRect(0, 0, 16, 16), cJNRect(0, 0, 16, 16));
    EXPECT_EQ(b->GetPixel(15, 15), 0xFF123456u);
    EXPECT_EQ(b->GetPixel(0, 0), 0xFF123456u);
}

TEST_F(SoftwareEngine, GradientsFollowTheirTransform) {
    auto b = Target(9);
    const float red[3][4] = {{0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}; // blue, green, red, alpha
    context->SetGradientTransform(red, 0, 0);
    context->Fill(cJNRect(0, 0, 2, 2));
    EXPECT_EQ(b->GetPixel(1, 1), 0xFFFF0000u);
    // Red rising 1/16 a pixel to the right from 0 at x = 0, green falling down the rows.
    const float ramp[3][4] = {{0, 1, 0, 1}, {0, 0, 1.0f / 16, 0}, {0, -1.0f / 16, 0, 0}};
    context->SetGradientTransform(ramp, 0, 0);
    context->Fill(cJNRect(0, 0, 16, 16));
    EXPECT_EQ(b->GetPixel(8, 0), 0xFF80FF00u); // (0x8000 + 8 x 1044480) >> 16 = 128
    EXPECT_EQ(b->GetPixel(0, 8), 0xFF008000u); // (0xFF8000 - 8 x 1044480) >> 16 = 128
    const auto& g = Engine()->GetGradient();
    EXPECT_EQ(g.deltaX[2], 1044480);
    EXPECT_EQ(g.start[2], 0x8000);
    context->ClearGradient();
    EXPECT_FALSE(Engine()->HasGradient());
    EXPECT_EQ(CompareWithExpected(PictureOf(b), "engine_gradient_16x16.png"), "");
}

TEST_F(SoftwareEngine, AntialiasedPolygonsCoverBy8x8Samples) {
    for (uint32 type : {5u, 9u}) {
        auto b = Target(type);
        context->SetColor(0xFFFFFFFF);
        context->SetAntialiasing(true);
        const float square[8] = {10, 10, 12, 10, 12, 12, 10, 12};
        context->Draw(Op::kFillQuad, square, 4);
        const uint32 white = Native(b, 0xFFFFFFFF);
        for (int32 y = 9; y <= 12; ++y)
            for (int32 x = 9; x <= 12; ++x)
                EXPECT_EQ(b->GetPixel(x, y), (x >= 10 && x < 12 && y >= 10 && y < 12) ? white : 0u)
                    << x << "," << y;
        // Half a pixel to the right: columns 10 and 12 half covered, 11 whole.
        b->Fill(0, nullptr);
        const float moved[8] = {10.5f, 10, 12.5f, 10, 12.5f, 12, 10.5f, 12};
        context->Draw(Op::kFillQuad, moved, 4);
        const uint32 half = Native(b, 0xFF7F7F7F); // 127: (127 x 255 + 128) >> 8 over black
        EXPECT_EQ(b->GetPixel(10, 10), half) << type;
        EXPECT_EQ(b->GetPixel(11, 11), white);
        EXPECT_EQ(b->GetPixel(12, 11), half);
        EXPECT_EQ(b->GetPixel(13, 11), 0u);
        context->SetAntialiasing(false);
    }
    // A picture: a fan of antialiased triangles.
    auto b = Target(9);
    context->SetAntialiasing(true);
    context->SetColor(0xFF40C0FF);
    const float tri[6] = {1.5f, 1.0f, 14.7f, 6.2f, 4.1f, 14.9f};
    context->Draw(Op::kFillTri, tri, 3);
    EXPECT_EQ(CompareWithExpected(PictureOf(b), "engine_antialiased_16x16.png"), "");
}

// An image of known pixels: (x, y) gets red 64x, green 64y, full blue.
cJNAutoRefCount<cKWBuffer> Image(uint32 w, uint32 h, uint32 type = 9) {
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(w, h, MakeColorType(type));
    for (int32 y = 0; y < int32(h); ++y)
        for (int32 x = 0; x < int32(w); ++x)
            image->SetPixel(x, y, image->ConvertRGBValueToNative(uint8(64 * x), uint8(64 * y), 0xFF));
    return image;
}

uint32 ImagePixel(int32 x, int32 y) {
    return 0xFF0000FFu | (uint32(64 * x) << 16) | (uint32(64 * y) << 8);
}

TEST_F(SoftwareEngine, ImagesArePlacedStretchedAndTiled) {
    auto b = Target(9);
    auto image = Image(4, 4);
    // Plain: source (1, 1)-(3, 3) onto (5, 6).
    context->Blt(image, cJNRect(1, 1, 3, 3), cJNRect(5, 6, 7, 8));
    EXPECT_EQ(b->GetPixel(5, 6), ImagePixel(1, 1));
    EXPECT_EQ(b->GetPixel(6, 7), ImagePixel(2, 2));
    EXPECT_EQ(b->GetPixel(7, 8), 0u);
    EXPECT_EQ(b->GetPixel(4, 6), 0u);

    // Stretched by 2: placed on (0, 0)-(8, 8); target pixel 3 samples column 1 (3.5 / 2 = 1.75).
    b->Fill(0, nullptr);
    cJNRect placed;
    Engine()->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 2.0f, 2.0f, placed);
    EXPECT_EQ(placed, cJNRect(0, 0, 8, 8));
    context->Blt(image, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 8, 8));
    EXPECT_EQ(b->GetPixel(3, 0), ImagePixel(1, 0));
    EXPECT_EQ(b->GetPixel(7, 7), ImagePixel(3, 3));
    EXPECT_EQ(b->GetPixel(8, 8), 0u);

    // Unscaled at x = 10.4: whole pixel 10.
    Engine()->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 10.4f, 0.0f, 1.0f, 1.0f, placed);
    EXPECT_EQ(placed, cJNRect(10, 0, 14, 4));

    // Tiled from x = 5 with a tile 4 wide: column 5 reads tile column 0, column 4 tile column 3.
    b->Fill(0, nullptr);
    context->BltTiled(image, cJNRect(0, 0, 4, 4), cJNRect(0, 8, 16, 16), 5, 0);
    EXPECT_EQ(b->GetPixel(5, 8), ImagePixel(0, 0));
    EXPECT_EQ(b->GetPixel(4, 8), ImagePixel(3, 0));
    EXPECT_EQ(b->GetPixel(15, 15), ImagePixel(2, 3));
    // A tile reaching past its image is cut to it.
    context->BltTiled(image, cJNRect(2, 2, 9, 9), cJNRect(0, 0, 16, 8), 0, 0);
    EXPECT_EQ(b->GetPixel(0, 0), ImagePixel(2, 2));
    EXPECT_EQ(b->GetPixel(2, 2), ImagePixel(2, 2));
    EXPECT_EQ(CompareWithExpected(PictureOf(b), "engine_images_16x16.png"), "");
}

// A part of the target drawn onto the target itself, moved one or two pixels in each direction,
// plain and stretched: every destination pixel gets the pixel the source held before the draw.
TEST_F(SoftwareEngine, AnImageDrawnOntoItsOwnPixelsReadsThemAsTheyWere) {
    for (const uint32 type : {5u, 9u}) {
        for (int32 dy = -2; dy <= 2; ++dy) {
            for (int32 dx = -2; dx <= 2; ++dx) {
                for (const int32 scale : {1, 2}) {
                    auto b = Target(type, 12, 10);
                    for (int32 y = 0; y < 10; ++y)
                        for (int32 x = 0; x < 12; ++x)
                            b->SetPixel(x, y, Native(b, uint32(x * 20) << 16 | uint32(y * 25) << 8 | 0x40));
                    cJNAutoRefCount<cKWBuffer> before(new cKWBuffer);
                    ASSERT_TRUE(before->Init(12, 10, MakeColorType(type)));
                    before->Blt(b, cJNRect(0, 0, 12, 10), cJNRect(0, 0, 12, 10), nullptr);
                    const cJNRect from(3, 3, 7, 6);
                    const cJNRect to(3 + dx, 3 + dy, 3 + dx + 4 * scale, 3 + dy + 3 * scale);
                    context->Blt(b, from, to);
                    bool same = true;
                    for (int32 y = 0; y < 10; ++y)
                        for (int32 x = 0; x < 12; ++x) {
                            const bool inside = x >= to.left && x < to.right && y >= to.top && y < to.bottom;
                            const uint32 want = inside ? before->GetPixel(from.left + (x - to.left) / scale,
                                                                          from.top + (y - to.top) / scale)
                                                       : before->GetPixel(x, y);
                            same = same && b->GetPixel(x, y) == want;
                        }
                    if (!same) {
                        const std::string name = "self_draw_" + std::to_string(type) + "_" + std::to_string(dx) +
                                                 "_" + std::to_string(dy) + "_x" + std::to_string(scale) + ".png";
                        WritePng(OutputPath(name), PictureOf(b));
                        ADD_FAILURE() << "type " << type << " moved " << dx << "," << dy << " scale " << scale
                                      << ": picture " << OutputPath(name);
                    }
                }
            }
        }
    }
}

// Fills of more rows than one batch of spans go to the engine in several batches: every row is
// drawn, solid or from a tiled image, on both sides of each batch's end.
TEST_F(SoftwareEngine, TallFillsReachEveryRowAcrossTheirBatches) {
    auto b = Target(9, 2, 9000);
    context->SetColor(0xFFFF0000);
    context->Fill(cJNRect(0, 0, 2, 9000));
    auto image = Image(2, 4);
    context->BltTiled(image, cJNRect(0, 0, 2, 4), cJNRect(1, 0, 2, 9000), 0, 0);
    for (int32 y = 0; y < 9000; ++y) {
        ASSERT_EQ(b->GetPixel(0, y), 0xFFFF0000u) << y;
        ASSERT_EQ(b->GetPixel(1, y), ImagePixel(0, y % 4)) << y;
    }
}

// A target drawn onto itself over more rows than one batch of spans, moved down and up: the rows
// of the later batches come from the target as it was before the draw, not from rows an earlier
// batch had already written.
TEST_F(SoftwareEngine, ATallImageDrawnOntoItselfReadsItsRowsAsTheyWereAcrossBatches) {
    constexpr int32 kRows = 9000;
    for (const int32 dy : {3, -3}) {
        auto b = Target(9, 2, kRows);
        for (int32 y = 0; y < kRows; ++y)
            for (int32 x = 0; x < 2; ++x)
                b->SetPixel(x, y, 0xFF000000u | uint32(y) << 1 | uint32(x));
        const cJNRect from(0, 3, 2, kRows - 3);
        context->Blt(b, from, cJNRect(0, 3 + dy, 2, kRows - 3 + dy));
        for (int32 y = 3 + dy; y < kRows - 3 + dy; ++y)
            ASSERT_EQ(b->GetPixel(1, y), 0xFF000000u | uint32(y - dy) << 1 | 1u) << "moved " << dy << ", row " << y;
    }
}

// An image placed beyond the 32-bit range (an origin from far out) lies on no pixel: its place is
// held to the range, and a fill through it draws nothing.
TEST_F(SoftwareEngine, ImagesPlacedBeyondTheRangeCoverNothing) {
    auto b = Target(9);
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(4, 4, MakeColorType(9));
    image->Fill(0xFFFFFFFF, nullptr);
    for (const float at : {3e9f, -3e9f}) {
        context->SetBlt(static_cast<cIKWBuffer*>(image.get()), at, at, 1.0f, 1.0f);
        context->Fill(cJNRect(0, 0, 16, 16));
        context->ClearBlt();
    }
    for (int32 y = 0; y < 16; ++y)
        for (int32 x = 0; x < 16; ++x)
            EXPECT_EQ(b->GetPixel(x, y), 0u) << x << "," << y;
}

TEST_F(SoftwareEngine, StretchedImagesSampleOnlyInsideTheImage) {
    // Any scale and place: every pixel drawn is one of the image's (a sample past the image's
    // last pixel would also be caught reading past its memory).
    auto b = Target(9, 64, 64);
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(5, 3, MakeColorType(9));
    const auto colour = [](uint32 x, uint32 y) { return 0xFF000001u | (x * 40) << 16 | (y * 60) << 8; };
    for (uint32 y = 0; y < 3; ++y)
        for (uint32 x = 0; x < 5; ++x)
            image->SetPixel(int32(x), int32(y), colour(x, y));
    // A place and scale where the rounded steps carry the last placed column and row a fraction
    // past the image: those pixels are left out rather than read from beyond it.
    b->Fill(0xFF000000, nullptr);
    context->SetBlt(static_cast<cIKWBuffer*>(image.get()), 3.4835737f, 13.681135f, 5.0033045f, 8.9398699f);
    EXPECT_EQ(context->GetBltRect(), cJNRect(3, 14, 29, 41));
    context->Fill(cJNRect(0, 0, 64, 64));
    context->ClearBlt();
    EXPECT_EQ(b->GetPixel(27, 20), colour(4, 0));
    EXPECT_EQ(b->GetPixel(28, 20), 0xFF000000u);
    EXPECT_EQ(b->GetPixel(10, 39), colour(1, 2));
    EXPECT_EQ(b->GetPixel(10, 40), 0xFF000000u);

    std::mt19937 random(123);
    std::uniform_real_distribution<float> at(-20.0f, 60.0f), scale(0.2f, 9.0f);
    for (int i = 0; i < 600; ++i) {
        b->Fill(0xFF000000, nullptr);
        context->SetBlt(static_cast<cIKWBuffer*>(image.get()), at(random), at(random), scale(random),
                        scale(random));
        context->Fill(cJNRect(0, 0, 64, 64));
        context->ClearBlt();
        for (int32 py = 0; py < 64; ++py)
            for (int32 px = 0; px < 64; ++px) {
                const uint32 v = b->GetPixel(px, py);
                if (v == 0xFF000000)
                    continue;
                const uint32 column = ((v >> 16) & 0xFF) / 40, row = ((v >> 8) & 0xFF) / 60;
                ASSERT_EQ(v, colour(column, row)) << i;
                ASSERT_LT(column, 5u);
                ASSERT_LT(row, 3u);
            }
    }
}

TEST_F(SoftwareEngine, ImageKeysIgnoreAlphaAndEightBitImagesHaveNone) {
    auto b = Target(9);
    auto image = Image(2, 1, 7);
    image->SetPixel(0, 0, 0xF0F0);
    image->SetTransparency(0x00F0);
    b->Fill(0xFF123456, nullptr);
    context->Blt(image, cJNRect(0, 0, 2, 1), cJNRect(0, 0, 2, 1));
    EXPECT_EQ(b->GetPixel(0, 0), 0xFF123456u); // keyed on its colour bits
    EXPECT_NE(b->GetPixel(1, 0), 0xFF123456u);

    cJNAutoRefCount<cKWBuffer> alpha(new cKWBuffer);
    alpha->Init(2, 1, MakeColorType(2));
    alpha->SetPixel(0, 0, 0xFF);
    alpha->SetTransparency(0xFF); // never used for an 8-bit image
    context->SetColor(0xFFFFFFFF);
    context->SetAlphaBlend(1);
    context->SetBltModulate(true);
    context->Blt(alpha, cJNRect(0, 0, 2, 1), cJNRect(0, 1, 2, 2));
    // White laid on at full coverage (the blend's own rounding may leave a channel a step short).
    const uint32 laid = b->GetPixel(0, 1);
    for (int shift : {0, 8, 16})
        EXPECT_GE((laid >> shift) & 0xFF, 0xFCu) << std::hex << laid;
    EXPECT_EQ(b->GetPixel(1, 1), 0xFF123456u); // coverage 0 leaves the pixel
    context->SetAlphaBlend(-1);                // off
    context->SetBltModulate(false);
}

TEST_F(SoftwareEngine, BlendedFillsMixByTheColoursAlpha) {
    auto b = Target(9);
    context->SetColor(0x80FF0000);
    context->SetAlphaBlend(1);
    context->Fill(cJNRect(0, 0, 4, 4));
    const uint32 mixed = b->GetPixel(1, 1);
    EXPECT_NEAR(int((mixed >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(mixed & 0xFFFF, 0u);
    context->SetAlphaBlend(0);
    context->Fill(cJNRect(0, 0, 4, 4));
    EXPECT_EQ(b->GetPixel(1, 1), 0xFFFF0000u);
}

// Blending at the ends of the alpha range, into every target type with colours: a colour of alpha 0
// leaves the target as it was, one of alpha 255 lands as the opaque fill does, and so does an
// opaque ARGB8888 image.
TEST_F(SoftwareEngine, BlendsOfAlphaZeroAndFullEqualNothingAndTheOpaqueFill) {
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(4, 4, MakeColorType(9)));
    for (const uint32 type : {4u, 5u, 6u, 7u, 8u, 9u}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        auto b = Target(type, 8, 8);
        const uint32 ground = Native(b, 0x00306090);
        const auto filled = [&](uint32 colour, bool blend, bool useImage) {
            b->Fill(ground, nullptr);
            context->ResetToDefaultState();
            context->SetColor(colour);
            context->SetAlphaBlend(blend ? 1 : 0);
            if (useImage) {
                image->Fill(colour, nullptr);
                context->Blt(image, cJNRect(0, 0, 4, 4), cJNRect(2, 2, 6, 6));
            } else {
                context->Fill(cJNRect(2, 2, 6, 6));
            }
            context->Flush();
            std::vector<uint32> pixels;
            for (int32 y = 0; y < 8; ++y)
                for (int32 x = 0; x < 8; ++x)
                    pixels.push_back(b->GetPixel(x, y));
            return pixels;
        };
        const std::vector<uint32> untouched(64, ground);
        const std::vector<uint32> opaque = filled(0xFFE01040, false, false);
        EXPECT_NE(opaque, untouched);
        EXPECT_EQ(filled(0x00E01040, true, false), untouched) << "alpha 0";
        EXPECT_EQ(filled(0xFFE01040, true, false), opaque) << "alpha 255";
        EXPECT_EQ(filled(0xFFE01040, false, true), opaque) << "an opaque image";
    }
}

// RGB555 and XRGB8888 targets get their unused top bits in every pixel the engine draws opaque,
// over pixels whose bits were clear: solid, blended, gradient and antialiased fills, and images
// without alpha placed, stretched and tiled.
TEST_F(SoftwareEngine, OpaqueDrawingSetsTheTopBitsOfRgb555AndXrgbTargets) {
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(4, 4, MakeColorType(5)));
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            image->SetPixel(x, y, uint32(x * 0x1863 + y * 0x0841));
    const float ramp[3][4] = {{0.2f, 0.4f, 0.3f, 1}, {0, 0, 1.0f / 32, 0}, {1.0f / 32, 0, 0, 0}};
    const cJNRect all(0, 0, 16, 16);
    const struct {
        const char* name;
        std::function<void(cIKWDrawContext*)> draw;
    } paths[] = {
        {"solid", [&](cIKWDrawContext* c) { c->Fill(all); }},
        {"blended",
         [&](cIKWDrawContext* c) {
             c->SetColor(0x80FF0000);
             c->SetAlphaBlend(1);
             c->Fill(all);
         }},
        {"gradient",
         [&](cIKWDrawContext* c) {
             c->SetGradientTransform(ramp, 0, 0);
             c->Fill(all);
         }},
        {"antialiased",
         [&](cIKWDrawContext* c) {
             c->SetAntialiasing(true);
             c->Fill(all);
         }},
        {"image", [&](cIKWDrawContext* c) { c->Blt(image, cJNRect(0, 0, 4, 4), all); }},
        {"tiled image", [&](cIKWDrawContext* c) { c->BltTiled(image, cJNRect(0, 0, 4, 4), all, 1, 3); }},
    };
    for (const uint32 type : {4u, 8u})
        for (const auto& path : paths) {
            auto b = Target(type);
            context->ResetToDefaultState();
            b->Fill(0, nullptr);
            context->SetColor(0xFF20C040);
            path.draw(context);
            context->Flush();
            const uint32 top = type == 4 ? 0x8000 : 0xFF000000u;
            uint32 clear = 0;
            for (int32 y = 0; y < 16; ++y)
                for (int32 x = 0; x < 16; ++x)
                    clear += (b->GetPixel(x, y) & top) != top;
            EXPECT_EQ(clear, 0u) << path.name << " into type " << type;
        }
}

} // namespace
