// Lossy shape codes (DXT, YUV) at every small size and the same files cut short at every byte: each size
// comes back within its code's error, a DXT chain reads down to its 1 x 1 level, and a file cut
// anywhere is refused or read without touching a byte outside what the reader was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imagelib/shapes/shape_test_support.h"

namespace shapelossy {

using dravotest::Frame;

struct Code {
    const char* name;
    int32 alphaBits, packing;
    uint32 flags;
    int32 worst; // largest channel error on a smooth picture
    int32 storedBits = 32, redBits = 8, greenBits = 8, blueBits = 8;
};

const Code kCodes[] = {
    {"DXT1", 0, kShapeDxt, 0, 24},
    {"DXT1, exhaustive pairs", 0, kShapeDxtSimple, 0, 24},
    {"DXT3", 8, kShapeDxt, 0, 24},
    {"DXT5", 3, kShapeDxt, 0, 24},
    {"DXT1 stream", 0, kShapeDxt, kShapeFlagDxtStream, 24},
    {"YUV stream", 0, kShapeYuvStream, 0, 48},
    {"YUV stream with alpha", 8, kShapeYuvStream, 0, 48},
    {"planar YUV 4:2:0", 0, kShapePlain, 0, 48, 16, 2, 8, 2},
    {"packed YUV 4:2:2", 0, kShapePlain, 0, 48, 16, 4, 8, 4},
};

Frame Gradient(int32 w, int32 h, int32 alphaBits) {
    Frame f;
    f.info = dravotest::MakeInfo(w, h, 32, alphaBits);
    f.rowBytes = w * 4;
    f.pixels.resize(size_t(f.rowBytes) * size_t(h));
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            auto* p = reinterpret_cast<ARGB*>(f.pixels.data() + size_t(y) * size_t(f.rowBytes)) + x;
            *p = ARGB{uint8(alphaBits > 0 ? 255 - 3 * x : 255), uint8(40 + 3 * x), uint8(200 - 2 * y),
                      uint8(60 + x + y)};
        }
    f.info.storedBits = 32;
    return f;
}

Frame Coded(const Code& c, int32 w, int32 h) {
    Frame f = Gradient(w, h, c.alphaBits);
    f.info.storedBits = c.storedBits;
    f.info.redBits = c.redBits, f.info.greenBits = c.greenBits, f.info.blueBits = c.blueBits;
    f.info.packing = c.packing;
    f.info.formatFlags = c.flags;
    return f;
}

int32 Worst(const Frame& a, const Frame& b, bool alpha) {
    int32 worst = 0;
    for (int32 y = 0; y < a.info.height; ++y)
        for (int32 x = 0; x < a.info.width; ++x) {
            const ARGB p = a.Colour(x, y), q = b.Colour(x, y);
            for (int32 d : {p.r - q.r, p.g - q.g, p.b - q.b, alpha ? p.a - q.a : 0})
                worst = std::max(worst, std::abs(d));
        }
    return worst;
}

double WorstLuma(const Frame& a, const Frame& b) {
    const auto luma = [](const ARGB& p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; };
    double worst = 0;
    for (int32 y = 0; y < a.info.height; ++y)
        for (int32 x = 0; x < a.info.width; ++x)
            worst = std::max(worst, std::abs(luma(a.Colour(x, y)) - luma(b.Colour(x, y))));
    return worst;
}

TEST(ShapeLossySizes, EverySizeFromOnePixelUpComesBackClose) {
    for (const Code& c : kCodes)
        for (int32 w = 1; w <= 19; w += (w < 6 ? 1 : 4))
            for (int32 h = 1; h <= 19; h += (h < 6 ? 1 : 5)) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << w << " x " << h);
                const Frame f = Coded(c, w, h);
                std::string why;
                const shapetest::Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
                ASSERT_FALSE(file.empty()) << why;
                Frame back;
                ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
                ASSERT_EQ(back.info.width, w);
                ASSERT_EQ(back.info.height, h);
                // Planar chroma covers 2 x 2 cells: a picture one pixel wide or high has none and
                // keeps its luma only.
                if (c.redBits == 2 && (w == 1 || h == 1))
                    EXPECT_LE(WorstLuma(f, back), 4) << dravotest::FirstDifference(f, back);
                else
                    EXPECT_LE(Worst(f, back, c.alphaBits > 0), c.worst) << dravotest::FirstDifference(f, back);
            }
}

TEST(ShapeLossySizes, FilesCutShortAtEveryByteAreRefusedOrReadInside) {
    struct Size {
        int32 w, h;
    };
    for (const Code& c : kCodes)
        for (const Size s : {Size{1, 1}, Size{5, 3}, Size{17, 9}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << s.w << " x " << s.h);
            const Frame f = Coded(c, s.w, s.h);
            std::string why;
            const shapetest::Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
            ASSERT_FALSE(file.empty()) << why;
            int32 read = 0;
            for (size_t n = 0; n < file.size(); ++n) {
                // An exact-sized copy, so that the sanitizer stops any read past the cut.
                const shapetest::Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(n));
                Frame back;
                if (!dravotest::Decode(kDravoFormatFSH, cut, back))
                    continue;
                ++read;
                ASSERT_EQ(back.info.width, s.w) << "cut at " << n;
                ASSERT_EQ(back.info.height, s.h) << "cut at " << n;
            }
            // Only the trailing padding of the last record may go without losing the picture.
            EXPECT_LE(read, 16) << "cuts that still read";
        }
}

TEST(ShapeLossySizes, DxtChainsReadDownToTheOnePixelLevel) {
    for (const Code& c : kCodes) {
        if (c.packing != kShapeDxt && c.packing != kShapeDxtSimple)
            continue;
        for (const auto& [w0, h0] : {std::pair{32, 32}, std::pair{16, 2}, std::pair{12, 20}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << w0 << " x " << h0);
            std::vector<Frame> levels;
            for (int32 l = 0;; ++l) {
                const int32 w = std::max(1, w0 >> l), h = std::max(1, h0 >> l);
                Frame f = Coded(c, w, h);
                // A flat level each, so that every level shows its own colour.
                for (size_t i = 0; i < f.pixels.size(); i += 4) {
                    f.pixels[i + 1] = uint8(30 * l);
                    f.pixels[i + 2] = uint8(250 - 20 * l);
                    f.pixels[i + 3] = uint8(100 + 15 * l);
                }
                if (l == 0)
                    std::snprintf(f.info.name, sizeof f.info.name, "tex");
                else
                    std::snprintf(f.info.name, sizeof f.info.name, "tex_mm%02d", l);
                levels.push_back(f);
                if (w == 1 && h == 1)
                    break;
            }
            std::vector<const Frame*> frames;
            for (const Frame& f : levels)
                frames.push_back(&f);
            std::string why;
            const shapetest::Bytes file = dravotest::EncodeFrames(kDravoFormatFSH, frames, &why);
            ASSERT_FALSE(file.empty()) << why;
            ASSERT_EQ(shapetest::FrameCount(file), int32(levels.size()));
            for (size_t l = 0; l < levels.size(); ++l) {
                Frame back;
                ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why, int32(l))) << l << ": " << why;
                ASSERT_EQ(back.info.width, levels[l].info.width) << "level " << l;
                ASSERT_EQ(back.info.height, levels[l].info.height) << "level " << l;
                EXPECT_LE(Worst(levels[l], back, c.alphaBits > 0), 17)
                    << "level " << l << ": " << dravotest::FirstDifference(levels[l], back);
            }
        }
    }
}

} // namespace shapelossy

namespace shapelossy {

TEST(ShapeLossySizes, OneBitAlphaDxtKeepsItsHolesAtEverySmallSize) {
    for (const int32 packing : {int32(kShapeDxt), int32(kShapeDxtSimple)})
        for (int32 w = 1; w <= 9; w += 2)
            for (int32 h = 1; h <= 6; ++h) {
                SCOPED_TRACE(testing::Message() << "packing " << packing << ", " << w << " x " << h);
                Frame f = Gradient(w, h, 1);
                f.info.packing = packing;
                for (int32 y = 0; y < h; ++y)
                    for (int32 x = 0; x < w; ++x)
                        f.pixels[size_t(y) * size_t(f.rowBytes) + size_t(x) * 4] = (x + y) % 3 == 1 ? 0 : 255;
                std::string why;
                const shapetest::Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
                ASSERT_FALSE(file.empty()) << why;
                Frame back;
                ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
                for (int32 y = 0; y < h; ++y)
                    for (int32 x = 0; x < w; ++x) {
                        const ARGB p = f.Colour(x, y), q = back.Colour(x, y);
                        ASSERT_EQ(q.a, p.a) << x << ", " << y;
                        if (p.a != 0)
                            for (const int32 d : {p.r - q.r, p.g - q.g, p.b - q.b})
                                ASSERT_LE(std::abs(d), 24) << x << ", " << y;
                    }
            }
}

} // namespace shapelossy

namespace shapelossy {

TEST(ShapeLossySizes, AYuvStreamTooLongForItsFieldsIsStoredPlainWithItsAlpha) {
    // At 1456 x 1456 the alpha plane alone is more than the stream's 20-bit length holds, so the
    // picture is stored plain; its transparency must come along whatever alpha depth was asked for.
    constexpr int32 kSide = 1456;
    for (const int32 a : {1, 4, 8}) {
        SCOPED_TRACE(testing::Message() << a << "-bit alpha");
        Frame f = Gradient(kSide, kSide, a);
        for (size_t i = 0; i < f.pixels.size(); i += 4)
            f.pixels[i] = (i / 4) % 3 == 1 ? 0 : 255;
        f.info.packing = kShapeYuvStream;
        std::string why;
        const shapetest::Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
        ASSERT_FALSE(file.empty()) << why;
        EXPECT_EQ(file[shapetest::EntryOffset(file, 0)] & 0x80, 0) << "not a stream";
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 0}, std::pair{kSide - 1, kSide - 1},
                                   std::pair{700, 901}, std::pair{701, 901}})
            EXPECT_EQ(back.Colour(x, y).a, f.Colour(x, y).a) << x << ", " << y;
        EXPECT_LE(Worst(f, back, false), 8);
    }
}

} // namespace shapelossy

namespace shapelossy {

TEST(ShapeLossySizes, AYuvStreamsAlphaPlaneIsInItsDescription) {
    // The stream of a picture with one bit of alpha carries a 4-bit plane under a code of no alpha
    // of its own: the description must say that the pixels read back have alpha, as they do.
    for (const int32 a : {1, 4, 8}) {
        SCOPED_TRACE(testing::Message() << a << "-bit alpha");
        Frame f = Gradient(17, 9, a);
        for (size_t i = 0; i < f.pixels.size(); i += 4)
            f.pixels[i] = (i / 4) % 3 == 1 ? 0 : 255;
        f.info.packing = kShapeYuvStream;
        std::string why;
        const shapetest::Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
        ASSERT_FALSE(file.empty()) << why;
        ASSERT_NE(file[shapetest::EntryOffset(file, 0)] & 0x80, 0) << "a stream";
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
        EXPECT_GT(back.info.alphaBits, 0);
        EXPECT_LE(Worst(f, back, true), 48) << dravotest::FirstDifference(f, back);
    }
}

} // namespace shapelossy
