// The unused top bits of RGB555 (0x8000) and XRGB8888 (0xFF000000) pixels on every buffer path
// that writes them: blits, stretched, tiled and framed blits, colour-type conversions, fills, lines
// and shapes. The texture cache uploads 555 as 1555 and some paths read x888 as 8888, so a pixel
// written with those bits clear would be drawn transparent.
#include <gtest/gtest.h>

#include <functional>

#include "gfx2d/blit/antialiased_line.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/shapes/circle_flood_fill.h"
#include "ground/auto_ref_count.h"

using namespace gfx2d;

namespace {

using HeldBuffer = cJNAutoRefCount<cKWBuffer>;

constexpr int32 kSide = 12;

HeldBuffer NewBuffer(uint32 type) {
    HeldBuffer b(new cKWBuffer);
    EXPECT_TRUE(b->Init(kSide, kSide, MakeColorType(type)));
    return b;
}

// A source of the type whose pixels vary in colour and are half transparent, half opaque: in the
// types without alpha (4 and 8) the transparent half has its top bits clear as stored.
HeldBuffer Source(uint32 type) {
    HeldBuffer b = NewBuffer(type);
    for (int32 y = 0; y < kSide; ++y)
        for (int32 x = 0; x < kSide; ++x)
            b->SetPixel(x, y,
                        b->ConvertRGBAValueToNative(uint8(x * 20), uint8(y * 20), uint8(x * y),
                                                    (x + y) % 2 ? 255 : 0));
    return b;
}

uint32 TopBits(uint32 type) {
    return type == cKWBufferColorType::kColorTypeRGB555 ? 0x8000u : 0xFF000000u;
}

// Pixels of the buffer without the top bits of its type.
uint32 ClearPixels(cIKWBuffer* b, uint32 type) {
    uint32 clear = 0;
    for (int32 y = 0; y < int32(b->Height()); ++y)
        for (int32 x = 0; x < int32(b->Width()); ++x)
            clear += (b->GetPixel(x, y) & TopBits(type)) != TopBits(type);
    return clear;
}

TEST(TopBits, EveryPathIntoRgb555AndXrgbBuffersSetsThem) {
    const cJNRect all(0, 0, kSide, kSide);
    struct Path {
        const char* name;
        std::function<bool(cKWBuffer* dest, cKWBuffer* source)> draw;
    };
    const Path paths[] = {
        {"blit", [&](cKWBuffer* d, cKWBuffer* s) { return d->Blt(s, all, all, nullptr); }},
        {"keyed blit",
         [&](cKWBuffer* d, cKWBuffer* s) {
             s->SetTransparency(s->GetPixel(1, 1));
             return d->Blt(s, all, all, nullptr);
         }},
        {"stretched blit",
         [&](cKWBuffer* d, cKWBuffer* s) {
             return JNDrawBltStretch(d, s, cJNRect(0, 0, 6, 6), all, nullptr) &&
                    JNDrawBltStretch(d, s, all, cJNRect(0, 0, 5, 7), nullptr);
         }},
        {"tiled blit",
         [&](cKWBuffer* d, cKWBuffer* s) {
             return JNDrawBltTiled(d, s, cJNRect(0, 0, 5, 3), all, 1, 2, nullptr) &&
                    JNDrawBltTiled(d, s, cJNRect(1, 1, 2, 2), cJNRect(0, 0, 4, 4), 0, 0, nullptr);
         }},
        {"frame blit",
         [&](cKWBuffer* d, cKWBuffer* s) { return JNDrawBltEdge(d, s, cJNRect(0, 0, 2, 2), all, true); }},
        {"fills, lines and shapes",
         [&](cKWBuffer* d, cKWBuffer*) {
             const uint32 black = d->ConvertRGBValueToNative(0, 0, 0);
             bool ok = d->Fill(black, cJNRect(0, 0, 6, 6), nullptr) && d->DrawLine(0, 11, 11, 0, black, 1) &&
                       d->DrawLine(0, 0, 11, 5, black, 3);
             ok &= DrawRaisedRect(d, cJNRect(1, 6, 11, 11), 10, 200, 30, true, true);
             FillEllipse(d, 6, 0, 11, 5, black);
             DrawTriangle(d, 0, 6, 6, 11, 0, 11, black);
             ok &= JNDrawDrawCircle(d, 2, 2, 9, 9, black, 2) && JNDrawFloodFill(d, 0, 0, black);
             ok &= DrawLineAntialiased(d, 0, 3, 11, 8, black, 1, nullptr);
             AlphaFill(black, 0.5f, d, cJNRect(3, 3, 9, 9), nullptr);
             return ok;
         }},
    };
    for (const uint32 type : {cKWBufferColorType::kColorTypeRGB555, cKWBufferColorType::kColorTypeXRGB8888}) {
        for (const Path& path : paths)
            for (uint32 from = 4; from <= 9; ++from) {
                HeldBuffer dest = NewBuffer(type);
                dest->Fill(dest->ConvertRGBValueToNative(90, 90, 90), nullptr);
                HeldBuffer source = Source(from);
                ASSERT_TRUE(path.draw(dest, source))
                    << path.name << " from type " << from << " into " << type;
                EXPECT_EQ(ClearPixels(dest, type), 0u)
                    << path.name << " from type " << from << " into " << type;
            }
        // A buffer converted to the type from each other type.
        for (uint32 from = 4; from <= 9; ++from) {
            HeldBuffer b = Source(from);
            if (from == type)
                continue;
            ASSERT_TRUE(ConvertBufferFromFormatToFormat(b, cKWBufferColorType::eColorType(type))) << from;
            EXPECT_EQ(ClearPixels(b, type), 0u) << "converted from type " << from << " into " << type;
        }
    }
}

} // namespace
