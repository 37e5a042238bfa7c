// Blits of a buffer into itself, in every colour type, keyed and not, by every shift of up to three
// pixels either way: each destination pixel takes the source pixel as it was before the copy.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace {

TEST(KWBufferSelfBlit, EveryShiftReadsThePixelsAsTheyWereInEveryType) {
    std::mt19937 rng(3);
    constexpr int32 W = 9, H = 6;
    for (uint32 type : {2u, 4u, 5u, 6u, 7u, 8u, 9u})
        for (bool keyed : {false, true})
            for (int32 dy = -3; dy <= 3; ++dy)
                for (int32 dx = -3; dx <= 3; ++dx)
                    for (int round = 0; round < 3; ++round) {
                        cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
                        ASSERT_TRUE(b->Init(W, H, MakeColorType(type)));
                        const uint32 bits = type == 2 ? 0xFF : type >= 8 ? 0xFFFFFFFF : 0xFFFF;
                        const uint32 colour = GetColorMaskForBufferType(MakeColorType(type).type);
                        // A third of the pixels are the key.
                        const uint32 key = rng() & bits;
                        std::vector<uint32> before(W * H);
                        for (int32 y = 0; y < H; ++y)
                            for (int32 x = 0; x < W; ++x) {
                                b->SetPixel(x, y, rng() % 3 == 0 ? key : rng() & bits);
                                before[y * W + x] = b->GetPixel(x, y);
                            }
                        if (keyed)
                            b->SetTransparency(key);
                        const int32 sl = int32(rng() % 4), st = int32(rng() % 3);
                        const int32 sw = 1 + int32(rng() % (W - sl)), sh = 1 + int32(rng() % (H - st));
                        b->Blt(b, cJNRect(sl, st, sl + sw, st + sh), cJNRect(sl + dx, st + dy, 0, 0),
                               nullptr);
                        for (int32 y = 0; y < H; ++y)
                            for (int32 x = 0; x < W; ++x) {
                                uint32 expected = before[y * W + x];
                                const int32 sx = x - dx, sy = y - dy;
                                if (sx >= sl && sx < sl + sw && sy >= st && sy < st + sh) {
                                    const uint32 s = before[sy * W + sx];
                                    if (!keyed || (s & colour) != (key & colour)) {
                                        expected = s;
                                        if (type == 4)
                                            expected |= 0x8000; // 555 and x888 write their top bits
                                        if (type == 8)
                                            expected |= 0xFF000000;
                                    }
                                }
                                ASSERT_EQ(b->GetPixel(x, y), expected)
                                    << "type " << type << (keyed ? " keyed" : "") << ", shift " << dx << ","
                                    << dy << ", at " << x << "," << y;
                            }
                    }
}

} // namespace
