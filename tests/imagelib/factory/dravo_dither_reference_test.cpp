// The ARGB4444 dither against a plain, word-by-word rendering of its algorithm: serpentine rows,
// the four channel errors as byte lanes of one word (a lane may carry into the next), spread 7
// ahead, 3 below behind, 5 below and 1 below ahead, corrections of -8 to +7, on pictures of odd
// sizes written into rows of an odd stride.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagelib/factory/dravo_pixel_copy.h"

namespace dravodither {

// The dither step by step, on a frame of ARGB bytes; 16-bit results row after row.
std::vector<uint16> ReferenceDither(const std::vector<uint8>& argb, int32 width, int32 height) {
    std::vector<uint32> errors(size_t(2) * size_t(width + 2), 0);
    uint32* a = errors.data() + 1;
    uint32* b = errors.data() + 1 + (width + 2);
    for (int32 i = 0; i < width; ++i) {
        a[i] = 0x48484848;
        b[i] = 0;
    }
    std::vector<uint16> out(size_t(width) * size_t(height));
    int32 d = 1, start = 0;
    for (int32 y = 0; y < height; ++y) {
        const uint8* row = argb.data() + size_t(y) * size_t(width) * 4;
        // The two words of the row below that the first pixel adds to before any pixel sets them
        // start from nothing (they held the errors of two rows back).
        b[start] = 0;
        b[start - d] = 0;
        const uint32 firstAlpha = row[size_t(start) * 4] & 0xF;
        a[start] += 7 * firstAlpha;
        b[start] += firstAlpha;
        int32 i = start;
        uint32 e = 0;
        for (int32 n = 0; n < width; ++n, i += d) {
            int32 c[4];
            for (int lane = 0; lane < 4; ++lane) {
                const int32 v = int32(row[size_t(i) * 4 + size_t(lane)]) + int32(((a[i] >> (8 * lane)) & 0xFF) >> 4) - 8;
                c[lane] = std::clamp(v, 0, 255);
            }
            out[size_t(y) * size_t(width) + size_t(i)] =
                uint16((c[0] >> 4) << 12 | (c[1] >> 4) << 8 | (c[2] >> 4) << 4 | (c[3] >> 4));
            e = uint32(c[0] & 0xF) | uint32(c[1] & 0xF) << 8 | uint32(c[2] & 0xF) << 16 | uint32(c[3] & 0xF) << 24;
            a[i + d] += 7 * e;
            b[i + d] = e;
            b[i] += 5 * e;
            b[i - d] += 3 * e;
        }
        const int32 last = i - d;
        b[last] += 3 * e;
        std::swap(a, b);
        d = -d;
        start = last;
    }
    return out;
}

TEST(DravoDitherReferenceTest, EveryPixelIsTheStepByStepResult) {
    std::mt19937 rng(21);
    struct Size {
        int32 w, h;
    };
    for (const Size s : {Size{1, 1}, Size{1, 5}, Size{2, 2}, Size{3, 4}, Size{7, 5}, Size{16, 9}, Size{33, 7}}) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<uint8> argb(size_t(s.w) * size_t(s.h) * 4);
            for (auto& v : argb)
                v = kind == 0 ? uint8(rng()) : kind == 1 ? uint8(0x80 + rng() % 16) : uint8(rng() % 2 ? 255 : 7);
            const std::vector<uint16> want = ReferenceDither(argb, s.w, s.h);
            // A stride wider than the row, odd as a buffer may give it: rows start at the even byte below.
            const int32 stride = s.w * 2 + 5;
            std::vector<uint8> target(size_t(stride) * size_t(s.h) + 8, 0xEE);
            std::vector<uint32> errors;
            DravoDitherToARGB4444(argb.data(), s.w * 4, target.data(), stride, s.w, s.h, errors);
            std::string difference;
            for (int32 y = 0; y < s.h && difference.empty(); ++y)
                for (int32 x = 0; x < s.w && difference.empty(); ++x) {
                    uint16 got = 0;
                    std::memcpy(&got, target.data() + size_t(y) * size_t(stride & ~1) + size_t(x) * 2, 2);
                    if (got != want[size_t(y) * size_t(s.w) + size_t(x)])
                        difference = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) +
                                     " instead of " + std::to_string(want[size_t(y) * size_t(s.w) + size_t(x)]);
                }
            EXPECT_EQ(difference, "") << s.w << " x " << s.h << ", kind " << kind;
        }
    }
}

} // namespace dravodither
