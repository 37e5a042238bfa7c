// Shape files written and read back: every code the writer produces, exact where the layout holds
// the frame's bits and within a stated error where it does not; the folding of mipmap frames, tags,
// attachments and the frame count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "imagelib/shapes/shape_test_support.h"

namespace {

using dravotest::Frame;
using shapetest::Bytes;

// A smooth picture (gradients and a soft blob) of the kind textures are; alpha a ramp when asked.
Frame Smooth(int32 w, int32 h, int32 alphaBits) {
    Frame f;
    f.info = dravotest::MakeInfo(w, h, 32, alphaBits);
    f.rowBytes = w * 4;
    f.pixels.resize(size_t(f.rowBytes) * h);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / w, dy = (y - h / 3.0) / h;
            const double blob = std::exp(-8 * (dx * dx + dy * dy));
            auto* p = reinterpret_cast<ARGB*>(f.pixels.data() + y * f.rowBytes) + x;
            *p = ARGB{uint8(alphaBits > 0 ? (x * 255) / (w - 1) : 255), uint8(40 + 180 * blob + x * 30 / w),
                      uint8(60 + 120 * (1 - blob) + y * 40 / h), uint8(50 + (x + y) * 100 / (w + h))};
        }
    return f;
}

double Psnr(const Frame& a, const Frame& b) {
    double sum = 0;
    for (int32 y = 0; y < a.info.height; ++y)
        for (int32 x = 0; x < a.info.width; ++x) {
            const ARGB p = a.Colour(x, y), q = b.Colour(x, y);
            for (int32 c : {p.r - q.r, p.g - q.g, p.b - q.b})
                sum += double(c) * c;
        }
    const double mse = sum / (3.0 * a.info.width * a.info.height);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The largest difference of any channel (alpha included when asked).
int32 WorstChannel(const Frame& a, const Frame& b, bool alpha) {
    int32 worst = 0;
    for (int32 y = 0; y < a.info.height; ++y)
        for (int32 x = 0; x < a.info.width; ++x) {
            const ARGB p = a.Colour(x, y), q = b.Colour(x, y);
            for (int32 c : {p.r - q.r, p.g - q.g, p.b - q.b, alpha ? p.a - q.a : 0})
                worst = std::max(worst, std::abs(c));
        }
    return worst;
}

struct Case {
    const char* name;
    int32 storedBits, a, r, g, b, packing;
    uint32 flags;
    uint8 code;        // of the first bitmap record
    int32 worst;       // largest channel error allowed (-1: judged by PSNR)
    double psnr;       // least PSNR when worst is -1
    bool checkAlpha;
};

} // namespace

TEST(ShapeWriter, EveryCodeRoundTrips) {
    const Case cases[] = {
        {"4-bit indexes", 4, 0, 8, 8, 8, 0, 0, 0x79, 0, 0, true},
        {"8-bit indexes", 8, 0, 8, 8, 8, 0, 0, 0x7B, 0, 0, true},
        {"alpha only", 8, 8, 0, 0, 0, 0, 0, 0x64, 0, 0, false},
        {"intensity and alpha", 16, 8, 8, 0, 0, 0, 0, 0x65, 0, 0, false},
        {"5-6-5", 16, 0, 5, 6, 5, 0, 0, 0x78, 8, 0, false},
        {"1-5-5-5", 15, 1, 5, 5, 5, 0, 0, 0x7E, 8, 0, false},
        {"4-4-4-4", 16, 4, 4, 4, 4, 0, 0, 0x6D, 17, 0, true},
        {"6-5-5", 16, 0, 6, 5, 5, 0, 0, 0x67, 8, 0, false},
        {"8-8-8", 24, 0, 8, 8, 8, 0, 0, 0x7F, 0, 0, false},
        {"6-6-6-6", 24, 6, 6, 6, 6, 0, kShapeFlagExtended, 0x66, 3, 0, true},
        {"8-8-8-8", 32, 8, 8, 8, 8, 0, 0, 0x7D, 0, 0, true},
        {"2-10-10-10", 32, 2, 10, 10, 10, 0, kShapeFlagExtended, 0x6A, 1, 0, false},
        {"8-8-8-8 twiddled", 32, 8, 8, 8, 8, 0, kShapeFlagTwiddled, 0x7D, 0, 0, true},
        {"5-6-5 twiddled", 16, 0, 5, 6, 5, 0, kShapeFlagTwiddled, 0x78, 8, 0, false},
        {"8-8-8-8 REF", 32, 8, 8, 8, 8, kShapeRef, 0, 0xFD, 0, 0, true},
        {"planar YUV 4:2:0", 16, 0, 2, 8, 2, 0, 0, 0x6C, -1, 31, false},
        {"packed YUV 4:2:2", 16, 0, 4, 8, 4, 0, 0, 0x68, -1, 37, false},
        {"DXT1", 32, 0, 8, 8, 8, kShapeDxt, 0, 0x60, -1, 36, false},
        {"DXT1, exhaustive pairs", 32, 0, 8, 8, 8, kShapeDxtSimple, 0, 0x60, -1, 34, false},
        {"DXT5", 32, 3, 8, 8, 8, kShapeDxt, 0, 0x62, -1, 36, true},
        {"DXT3", 32, 8, 8, 8, 8, kShapeDxt, 0, 0x61, -1, 36, true},
        {"DXT1 stream", 32, 0, 8, 8, 8, kShapeDxt, kShapeFlagDxtStream, 0xF8, -1, 36, false},
        {"YUV stream", 32, 0, 8, 8, 8, kShapeYuvStream, 0, 0xFF, -1, 31, false},
        {"YUV stream with alpha", 32, 8, 8, 8, 8, kShapeYuvStream, 0, 0xFD, -1, 31, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        if (c.storedBits <= 8 && c.a == 0) {
            f = dravotest::Pattern8(32, 16, c.storedBits == 4 ? 16 : 200);
        } else {
            f = Smooth(32, 16, c.a);
            if ((c.packing == 0 || c.packing == kShapeRef) && c.worst >= 0)
                f = dravotest::Pattern32(32, 16, c.a > 0, 5);
            if (c.packing == kShapeRef) // runs of one colour, so that REF has something to take
                for (size_t i = 0; i < f.pixels.size(); ++i)
                    f.pixels[i] = uint8((i / 64) * 17);
        }
        f.info.storedBits = c.storedBits;
        f.info.alphaBits = c.a, f.info.redBits = c.r, f.info.greenBits = c.g, f.info.blueBits = c.b;
        f.info.packing = c.packing;
        f.info.formatFlags = c.flags;
        std::string why;
        const Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
        ASSERT_FALSE(file.empty()) << why;
        EXPECT_EQ(file[shapetest::EntryOffset(file, 0)], c.code);
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
        ASSERT_EQ(back.info.width, 32);
        ASSERT_EQ(back.info.height, 16);
        if (c.code == 0x64 || c.code == 0x65) {
            // These keep alpha and one intensity: the picture comes back white, or grey.
            for (int32 x = 0; x < 32; ++x) {
                EXPECT_EQ(back.Colour(x, 5).r, c.code == 0x64 ? 255 : f.Colour(x, 5).r);
                EXPECT_EQ(back.Colour(x, 5).g, back.Colour(x, 5).r);
            }
        } else if (c.worst >= 0) {
            EXPECT_LE(WorstChannel(f, back, c.checkAlpha), c.worst) << dravotest::FirstDifference(f, back);
        } else {
            EXPECT_GE(Psnr(f, back), c.psnr);
            int32 alpha = 0;
            for (int32 y = 0; y < 16; ++y)
                for (int32 x = 0; x < 32; ++x)
                    alpha = std::max(alpha, std::abs(f.Colour(x, y).a - back.Colour(x, y).a));
            EXPECT_LE(alpha, c.checkAlpha ? 17 : 255) << "alpha";
        }
        if (c.storedBits <= 8 && c.a == 0)
            EXPECT_EQ(dravotest::FirstDifference(f, back), "");
        if (c.code == 0x64 || c.code == 0x65 || c.code == 0xFD)
            for (int32 x = 0; x < 32; ++x)
                EXPECT_EQ(back.Colour(x, 3).a, f.Colour(x, 3).a) << "alpha of column " << x;
    }
}

TEST(ShapeWriter, ThePaletteCodeFollowsTheChannelBits) {
    const struct {
        int32 a, r, g, b;
        uint32 flags;
        uint8 code;
    } cases[] = {
        {0, 5, 5, 5, 0, 0x2D},
        {1, 5, 5, 5, 0, 0x2D},
        {0, 5, 6, 5, 0, 0x29},
        {0, 6, 6, 6, 0, 0x24},
        {0, 8, 8, 8, 0, 0x24},
        {1, 8, 8, 8, 0, 0x2A},
        {0, 9, 8, 8, 0, 0x2A},
        {0, 5, 5, 5, kShapeFlagExtended, 0x2D},
        {2, 5, 6, 5, kShapeFlagExtended, 0x29},
        {0, 6, 6, 6, kShapeFlagExtended, 0x22},
        {0, 8, 8, 8, kShapeFlagExtended, 0x24},
        {2, 9, 9, 9, kShapeFlagExtended, 0x2A},
        {8, 8, 8, 8, kShapeFlagExtended, 0x2A},
        {4, 4, 4, 4, kShapeFlagExtended, 0x2E},
        {4, 5, 6, 5, kShapeFlagExtended, 0x2C},
        {4, 5, 7, 5, kShapeFlagExtended, 0x2A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "-" << c.r << "-" << c.g << "-" << c.b << " flags " << c.flags);
        Frame f = dravotest::Pattern8(16, 8, 200);
        f.info.alphaBits = c.a, f.info.redBits = c.r, f.info.greenBits = c.g, f.info.blueBits = c.b;
        f.info.formatFlags = c.flags;
        std::string why;
        const Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
        ASSERT_FALSE(file.empty()) << why;
        const uint32 bitmap = shapetest::EntryOffset(file, 0);
        ASSERT_EQ(file[bitmap], 0x7B);
        const uint32 palette = bitmap + (file[bitmap + 1] | file[bitmap + 2] << 8 | file[bitmap + 3] << 16);
        ASSERT_LT(palette, file.size());
        EXPECT_EQ(file[palette], c.code);
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
        EXPECT_LE(WorstChannel(f, back, false), 8) << dravotest::FirstDifference(f, back, false);
    }
}

TEST(ShapeWriter, PlanarYuvOfOddSizesReadsBack) {
    // The planes of an odd-sized 4:2:0 bitmap take width x height x 3 / 2 bytes like any other,
    // so that the reader finds all the pixels it counts on.
    for (const auto& [w, h] : {std::pair{33, 31}, std::pair{3, 5}, std::pair{1, 7}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Frame f = Smooth(w, h, 0);
        f.info.storedBits = 16;
        f.info.redBits = 2, f.info.greenBits = 8, f.info.blueBits = 2;
        std::string why;
        const Bytes file = dravotest::Encode(kDravoFormatFSH, f, &why);
        ASSERT_FALSE(file.empty()) << why;
        ASSERT_EQ(file[shapetest::EntryOffset(file, 0)], 0x6C);
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
        // Luma is kept for every pixel; colour by 2 x 2 cells (none at all one pixel wide).
        const auto luma = [](const ARGB& p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; };
        for (int32 y = 0; y < h; ++y)
            for (int32 x = 0; x < w; ++x)
                ASSERT_NEAR(luma(back.Colour(x, y)), luma(f.Colour(x, y)), 4) << x << ", " << y;
        if (w > 8)
            EXPECT_GE(Psnr(f, back), 28);
    }
}

TEST(ShapeWriter, OpaqueBlackStaysOpaqueWhereAZeroWordIsTransparent) {
    // Codes 78 and 67 read the word 0 as transparent black: an opaque black pixel must be stored
    // as another word, and a clear one as 0.
    const struct {
        uint8 code;
        int32 r, g, b;
    } cases[] = {{0x78, 5, 6, 5}, {0x67, 6, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        Frame f = dravotest::Pattern32(8, 4, false);
        f.info.storedBits = 16;
        f.info.redBits = c.r, f.info.greenBits = c.g, f.info.blueBits = c.b;
        auto* p = reinterpret_cast<ARGB*>(f.pixels.data());
        p[0] = ARGB{255, 0, 0, 0};
        p[1] = ARGB{0, 0, 0, 0};
        const Bytes file = dravotest::Encode(kDravoFormatFSH, f);
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(file[shapetest::EntryOffset(file, 0)], c.code);
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back));
        EXPECT_EQ(back.Colour(0, 0).a, 255);
        EXPECT_LE(back.Colour(0, 0).r + back.Colour(0, 0).g + back.Colour(0, 0).b, 8);
        EXPECT_EQ(back.Colour(1, 0).a, 0);
    }
}

TEST(ShapeWriter, AnOpaqueBlackLastEntryOfAFullPaletteStaysOpaque) {
    // Palettes of three bytes an entry read a black last entry of 256 as transparent: an opaque
    // one needs the form that stores alpha, and a clear one keeps the short form.
    const struct {
        int32 count;
        int32 bits;       // of each colour
        uint32 flags;
        uint8 lastAlpha;
        uint8 code;       // of the palette record
    } cases[] = {
        {256, 8, 0, 255, 0x2A},
        {256, 6, kShapeFlagExtended, 255, 0x2A},
        {256, 8, kShapeFlagExtended, 255, 0x2A},
        {256, 8, 0, 0, 0x24},
        {256, 6, kShapeFlagExtended, 0, 0x22},
        {255, 8, 0, 255, 0x24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries, " << c.bits << " bits, last alpha " << int(c.lastAlpha));
        Frame f = dravotest::Pattern8(16, 4, c.count);
        f.info.redBits = f.info.greenBits = f.info.blueBits = c.bits;
        f.info.formatFlags = c.flags;
        f.info.palette[c.count - 1] = ARGB{c.lastAlpha, 0, 0, 0};
        f.info.palette[1].a = 0; // a frame without alpha bits is opaque whatever its entries say
        for (int32 x = 0; x < 16; ++x)
            f.pixels[size_t(x)] = uint8(c.count - 1);
        f.pixels[16] = 1;
        const Bytes file = dravotest::Encode(kDravoFormatFSH, f);
        ASSERT_FALSE(file.empty());
        const uint32 bitmap = shapetest::EntryOffset(file, 0);
        const uint32 palette = bitmap + (file[bitmap + 1] | file[bitmap + 2] << 8 | file[bitmap + 3] << 16);
        ASSERT_LT(palette, file.size());
        EXPECT_EQ(file[palette], c.code);
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back));
        EXPECT_EQ(dravotest::Describe(back.Colour(3, 0)), c.lastAlpha == 255 ? "FF000000" : "00000000");
        EXPECT_EQ(back.Colour(0, 1).a, 255);
        EXPECT_EQ(back.Colour(3, 1).a, 255);
    }
}

namespace {

Frame Named(const char* name, int32 side, uint32 flags = 0) {
    Frame f = dravotest::Pattern32(side, side, false, uint32(side));
    f.info.storedBits = 32;
    std::snprintf(f.info.name, sizeof f.info.name, "%s", name);
    f.info.formatFlags = flags;
    return f;
}

std::string Tag(const Bytes& file, int32 entry) {
    return std::string(reinterpret_cast<const char*>(file.data()) + 16 + 8 * entry, 4);
}

} // namespace

TEST(ShapeWriter, MipmapFramesFoldIntoTheirBase) {
    const Frame base = Named("abcd", 64), one = Named("abcd_mm01", 32), two = Named("abcd_mm02", 16);
    const Bytes file = dravotest::EncodeFrames(kDravoFormatFSH, {&base, &one, &two});
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[8], 1) << "one shape";
    EXPECT_EQ(Tag(file, 0), "abcd");
    const uint32 at = shapetest::EntryOffset(file, 0);
    EXPECT_EQ(file[at + 15] >> 4, 2) << "two levels after the first";
    EXPECT_EQ(at % 16, 0u) << "pixels on a 16-byte boundary";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "SHPI");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 12, 4), "G353");
    EXPECT_EQ(uint32(file[4] | file[5] << 8 | file[6] << 16), file.size());
    // Read back, the levels are frames again, each with its own pixels and name.
    ASSERT_EQ(shapetest::FrameCount(file), 3);
    for (const auto& [frame, source] : {std::pair<int32, const Frame*>{0, &base}, {1, &one}, {2, &two}}) {
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, nullptr, frame));
        EXPECT_STREQ(back.info.name, source->info.name);
        EXPECT_EQ(dravotest::FirstDifference(*source, back), "") << "frame " << frame;
    }

    // The first frame's flag keeps them apart.
    const Frame apart = Named("abcd", 64, kShapeFlagKeepMipmapFrames);
    const Bytes three = dravotest::EncodeFrames(kDravoFormatFSH, {&apart, &one, &two});
    ASSERT_EQ(three[8], 3);
    EXPECT_EQ(Tag(three, 0), "abcd");
    EXPECT_EQ(Tag(three, 1), "mm01");
    EXPECT_EQ(Tag(three, 2), "mm02");

    // A frame whose name only looks like a level, at a size that is no next level, stays a shape.
    const Frame same = Named("comm1", 64);
    const Bytes kept = dravotest::EncodeFrames(kDravoFormatFSH, {&base, &same});
    EXPECT_EQ(kept[8], 2);
    EXPECT_EQ(shapetest::FrameCount(kept), 2);
}

TEST(ShapeWriter, TagsAttachmentsAndTheFrameCount) {
    // No name: the frame's index as four digits; the name record is then left out.
    Frame f = dravotest::Pattern32(4, 4, false);
    f.info.storedBits = 32;
    f.info.hotSpotCount = 2;
    f.info.hotSpots[1][0] = -5;
    std::snprintf(f.info.comment, sizeof f.info.comment, "made by a test");
    f.info.formatFlags = kShapeFlagBinText;
    const Bytes file = dravotest::Encode(kDravoFormatFSH, f);
    EXPECT_EQ(Tag(file, 0), "0000");
    FSHINFO info{};
    ASSERT_TRUE(shapetest::Describe(file, 0, info));
    EXPECT_STREQ(info.base.name, "0000");
    EXPECT_STREQ(info.base.comment, "made by a test");
    EXPECT_EQ(info.base.hotSpotCount, 2);
    EXPECT_EQ(info.base.hotSpots[1][0], -5);
    EXPECT_NE(info.base.formatFlags & kShapeFlagBinText, 0u);
    EXPECT_NE(std::search(file.begin(), file.end(), kShapeBinText, kShapeBinText + 20), file.end());

    // More frames than announced are refused.
    cMemoryFile out({}, cIKWFile::kAccessWrite);
    DRAVO_setmodule(kDravoFormatFSH);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(DRAVO_wopen(&instance, &out, nullptr, 1), 1);
    EXPECT_EQ(DRAVO_write(instance, &f.info, f.pixels.data(), f.rowBytes), 1);
    EXPECT_EQ(DRAVO_write(instance, &f.info, f.pixels.data(), f.rowBytes), 0);
    EXPECT_EQ(DRAVO_wclose(instance), 1);
    EXPECT_EQ(shapetest::FrameCount(out.Bytes()), 1);
}

// A shape file of no shape is a header that no reader opens: closing a write that was given no
// frame fails and writes nothing, whether none was announced or the announced ones never came.
TEST(ShapeWriter, AWriteOfNoFrameFailsAndWritesNothing) {
    for (const int32 announced : {0, 2}) {
        SCOPED_TRACE(announced);
        cMemoryFile out({}, cIKWFile::kAccessWrite);
        DRAVO_setmodule(kDravoFormatFSH);
        GINSTANCE* instance = nullptr;
        ASSERT_EQ(DRAVO_wopen(&instance, &out, nullptr, announced), 1);
        EXPECT_EQ(DRAVO_wclose(instance), 0);
        EXPECT_TRUE(out.Bytes().empty()) << out.Bytes().size() << " bytes written";
        EXPECT_NE(std::string(DRAVO_lasterror()).find("no frame"), std::string::npos) << DRAVO_lasterror();
    }
}

// Frames may ask for the alignment of their pixels: large ones pad the file to their multiples,
// and a file that would pass the 4 GiB its header and directory offsets can say is refused before
// anything is written, where its length and offsets wrapped and the file was reported written.
TEST(ShapeWriter, AlignmentsPadTheFileUpTo4GiBAndNoFurther) {
    struct Case {
        int32 alignment;
        bool written;
    } cases[] = {{64, true}, {1 << 20, true}, {1 << 30, false}, {0x7FFFFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        std::vector<FSHINFO> infos(5);
        std::vector<Frame> frames;
        for (int32 i = 0; i < 5; ++i)
            frames.push_back(dravotest::Pattern32(5, 3, true, uint32(i + 1)));
        cMemoryFile out({}, cIKWFile::kAccessWrite);
        DRAVO_setmodule(kDravoFormatFSH);
        GINSTANCE* instance = nullptr;
        ASSERT_EQ(DRAVO_wopen(&instance, &out, nullptr, 5), 1);
        for (int32 i = 0; i < 5; ++i) {
            FSHINFO& info = infos[size_t(i)];
            std::memcpy(&info.base, &frames[size_t(i)].info, sizeof(GINFO));
            std::memcpy(info.base.code, "SHPI", 4);
            info.base.size = kShapeInfoSize;
            info.alignment = c.alignment;
            std::snprintf(info.base.name, sizeof info.base.name, "pic%d", i);
            EXPECT_EQ(DRAVO_write(instance, &info.base, frames[size_t(i)].pixels.data(), frames[size_t(i)].rowBytes), 1);
        }
        EXPECT_EQ(DRAVO_wclose(instance), c.written ? 1 : 0);
        if (!c.written) {
            EXPECT_NE(std::string(DRAVO_lasterror()).find("4 GiB"), std::string::npos) << DRAVO_lasterror();
            EXPECT_TRUE(out.Bytes().empty());
            continue;
        }
        for (int32 i = 0; i < 5; ++i) {
            EXPECT_EQ((shapetest::EntryOffset(out.Bytes(), i) + 16) % uint32(c.alignment), 0u) << i;
            Frame back;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, out.Bytes(), back, nullptr, i)) << i;
            EXPECT_EQ(dravotest::FirstDifference(frames[size_t(i)], back), "") << i;
        }
    }
}

TEST(ShapeWriter, LargeBitmapsComeAfterTheirAttachments) {
    // Over 8 MiB of pixels: the name first, then padding, then the bitmap on a 16-byte boundary.
    Frame f = Named("huge", 1536);
    const Bytes file = dravotest::Encode(kDravoFormatFSH, f);
    ASSERT_FALSE(file.empty());
    const uint32 at = shapetest::EntryOffset(file, 0);
    EXPECT_EQ(file[at], 0x70) << "the chain starts with the name";
    const uint32 next = file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16;
    EXPECT_EQ(file[at + next], 0x7D);
    EXPECT_EQ((at + next + 16) % 16, 0u);
    Frame back;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
    EXPECT_STREQ(back.info.name, "huge");
    EXPECT_EQ(dravotest::FirstDifference(f, back), "");
}

TEST(ShapeWriter, ABitmapOfExactly8MiBKeepsItsAttachments) {
    // 1179 x 7115 indexes and the header round up to a record of 0x800000 bytes: too long for a
    // link, so it must go last like larger bitmaps, or the palette and name behind it are lost.
    Frame f = dravotest::Pattern8(1179, 7115, 16);
    std::snprintf(f.info.name, sizeof f.info.name, "%s", "edge");
    const Bytes file = dravotest::Encode(kDravoFormatFSH, f);
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file[shapetest::EntryOffset(file, 0)], 0x7B) << "the bitmap does not start the chain";
    Frame back;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
    EXPECT_STREQ(back.info.name, "edge");
    ASSERT_EQ(back.info.paletteCount, 16);
    for (int32 i = 0; i < 16; ++i)
        EXPECT_EQ(std::memcmp(&back.info.palette[i], &f.info.palette[i], 4), 0) << "entry " << i;
    EXPECT_EQ(dravotest::FirstDifference(f, back), "");
}

TEST(ShapeWriter, CubeMapsGoBackIntoFaceOrderAndReadBackFaceByFace) {
    // Faces of 8 x 8 and the levels below, each face one colour the 5-6-5 grid holds exactly.
    const ARGB faces[6] = {{255, 255, 0, 0}, {255, 0, 255, 0}, {255, 0, 0, 255},
                           {255, 255, 255, 0}, {255, 0, 255, 255}, {255, 255, 0, 255}};
    const struct {
        const char* name;
        int32 packing;
        uint32 flags;
    } kinds[] = {{"plain", 0, 0}, {"DXT1", kShapeDxt, 0}, {"DXT1 stream", kShapeDxt, kShapeFlagDxtStream}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int32 packing = kind.packing;
        std::vector<Frame> levels;
        for (int32 side = 8, level = 0; side >= 1; side /= 2, ++level) {
            Frame f = dravotest::Pattern32(side, 6 * side, false);
            for (int32 y = 0; y < 6 * side; ++y)
                for (int32 x = 0; x < side; ++x)
                    *reinterpret_cast<ARGB*>(f.pixels.data() + size_t(y) * f.rowBytes + size_t(x) * 4) = faces[y / side];
            f.info.packing = packing;
            f.info.formatFlags = kind.flags | (level == 0 ? uint32(kShapeFlagCubeMap) : 0);
            std::snprintf(f.info.name, sizeof f.info.name, level == 0 ? "cube" : "cube_mm%02d", level);
            levels.push_back(f);
        }
        const Bytes file = dravotest::EncodeFrames(kDravoFormatFSH, {&levels[0], &levels[1], &levels[2], &levels[3]});
        ASSERT_FALSE(file.empty());
        const int32 frames = shapetest::FrameCount(file);
        // DXT faces smaller than a block cannot be laid out face by face: those levels may go, the
        // whole-block ones stay.
        ASSERT_GE(frames, packing == 0 ? 4 : 2);
        for (int32 level = 0; level < frames; ++level) {
            Frame back;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, nullptr, level));
            const int32 side = 8 >> level;
            ASSERT_EQ(back.info.width, side);
            ASSERT_EQ(back.info.height, 6 * side);
            for (int32 face = 0; face < 6; ++face)
                EXPECT_TRUE(dravotest::SameARGB(back.Colour(0, face * side), faces[face]))
                    << "level " << level << " face " << face << ": " << dravotest::Describe(back.Colour(0, face * side));
        }
    }
}

TEST(ShapeWriter, YuvFormsTwiddledOrOfUnevenMacroblocksReadBack) {
    // Twiddled planar 4:2:0: all three planes go into Morton order, and the reader puts them back,
    // so the picture is the one the plain order gives, bit for bit.
    Frame f = Smooth(16, 8, 0);
    f.info.storedBits = 16;
    f.info.redBits = 2, f.info.greenBits = 8, f.info.blueBits = 2;
    std::string why;
    const Bytes plain = dravotest::Encode(kDravoFormatFSH, f, &why);
    ASSERT_FALSE(plain.empty()) << why;
    f.info.formatFlags = kShapeFlagTwiddled;
    const Bytes twiddled = dravotest::Encode(kDravoFormatFSH, f, &why);
    ASSERT_FALSE(twiddled.empty()) << why;
    const uint32 at = shapetest::EntryOffset(twiddled, 0);
    ASSERT_EQ(twiddled[at], 0x6C);
    EXPECT_EQ(twiddled[at + 13] & 0x30, 0x20);
    EXPECT_NE(Bytes(twiddled.begin() + at + 16, twiddled.begin() + at + 16 + 192),
              Bytes(plain.begin() + at + 16, plain.begin() + at + 16 + 192));
    Frame a, b;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, plain, a, &why)) << why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, twiddled, b, &why)) << why;
    EXPECT_EQ(dravotest::FirstDifference(a, b), "");

    // A YUV stream whose picture is no multiple of the 16 x 16 macroblock decodes through a padded
    // scratch picture: only the frame's own rows are written, and they hold the picture.
    for (const auto& [w, h] : {std::pair{20, 18}, std::pair{48, 21}, std::pair{17, 40}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Frame s = Smooth(w, h, 0);
        s.info.storedBits = 32;
        s.info.packing = kShapeYuvStream;
        const Bytes file = dravotest::Encode(kDravoFormatFSH, s, &why);
        ASSERT_FALSE(file.empty()) << why;
        ASSERT_EQ(file[shapetest::EntryOffset(file, 0)], 0xFF);
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
        ASSERT_EQ(back.info.width, w);
        ASSERT_EQ(back.info.height, h);
        EXPECT_GE(Psnr(s, back), 28);
    }
}

// The metal-bin flags become the bits of the bin record in their order, and they and the two
// header bits the frame carries come back in the frame description as written.
TEST(ShapeWriter, CarriedFlagsComeBackAsWritten) {
    uint32 carried = kShapeFlagHeaderBit15 | kShapeFlagHeaderBit14;
    for (const uint32 f : kShapeMetalFlags)
        carried |= f;
    for (int32 bit = 0; bit < 10; ++bit) {
        const uint32 flag = bit < 8 ? kShapeMetalFlags[bit] : (bit == 8 ? kShapeFlagHeaderBit15 : kShapeFlagHeaderBit14);
        SCOPED_TRACE(testing::Message() << "flag 0x" << std::hex << flag);
        Frame f = dravotest::Pattern8(8, 4, 16);
        f.info.formatFlags = flag;
        const Bytes file = dravotest::Encode(kDravoFormatFSH, f);
        ASSERT_FALSE(file.empty());
        uint32 at = shapetest::EntryOffset(file, 0);
        int32 metal = -1;
        for (uint32 next = 1; next != 0 && at + 8 <= file.size(); at += next) {
            next = file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16;
            if (file[at] == 0x69)
                metal = file[at + 6];
        }
        EXPECT_EQ(metal, bit < 8 ? 1 << bit : -1) << "the bin record's flags";
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back));
        EXPECT_EQ(back.info.formatFlags & carried, flag);
        EXPECT_EQ(dravotest::FirstDifference(f, back), "");
    }
}

TEST(ShapeWriter, AnimationEntriesAndTheDoubledDirectory) {
    // An animation record of two entries: two signed and two unsigned bytes each.
    Bytes anim = {0x6E, 0, 0, 0, 2, 0, 0, 0, 0xFF, 2, 200, 4, 5, 0xFA, 7, 255};
    const Bytes source = shapetest::File({{"alph", {shapetest::Bitmap(0x7D, 2, 2, Bytes(16, 9)), anim}}});
    FSHINFO info{};
    ASSERT_TRUE(shapetest::Describe(source, 0, info));
    ASSERT_EQ(info.animationCount, 2);
    const int32 entries[2][4] = {{-1, 2, 200, 4}, {5, -6, 7, 255}};
    for (int32 i = 0; i < 2; ++i)
        for (int32 j = 0; j < 4; ++j)
            EXPECT_EQ(info.animation[i][j], entries[i][j]) << i << ", " << j;

    // Written back from its shape description, the record comes back; with the first frame's
    // doubled-directory flag each shape has two entries: the second tag with the offset past the
    // bitmap, then the tag with the shape's own.
    std::snprintf(info.base.name, sizeof info.base.name, "alphabet");
    info.base.formatFlags |= kShapeFlagDoubleDirectory;
    const Bytes pixels(16, 9);
    cMemoryFile out({}, cIKWFile::kAccessWrite);
    DRAVO_setmodule(kDravoFormatFSH);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(DRAVO_wopen(&instance, &out, nullptr, 1), 1);
    EXPECT_EQ(DRAVO_write(instance, &info.base, pixels.data(), 8), 1);
    ASSERT_EQ(DRAVO_wclose(instance), 1);
    const Bytes file = out.Bytes();
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ(file[8], 2) << "two directory entries";
    EXPECT_EQ(Tag(file, 0), "abet");
    EXPECT_EQ(Tag(file, 1), "alph");
    const uint32 shape = shapetest::EntryOffset(file, 1);
    EXPECT_EQ(shapetest::EntryOffset(file, 0), shape + 32) << "16 header bytes and 16 of pixels";
    ASSERT_EQ(file[shape], 0x7D);

    // Read by its own entry the shape keeps its animation.
    Bytes single = file;
    single[8] = 1;
    std::copy(file.begin() + 24, file.begin() + 32, single.begin() + 16);
    FSHINFO back{};
    ASSERT_TRUE(shapetest::Describe(single, 0, back));
    ASSERT_EQ(back.animationCount, 2);
    for (int32 i = 0; i < 2; ++i)
        for (int32 j = 0; j < 4; ++j)
            EXPECT_EQ(back.animation[i][j], entries[i][j]) << i << ", " << j;
}

// A description of a shape's size carries its animation entries whether its code is the shape
// module's own, another shape module's ("SHP" and a letter) or the picture-sequence code "ILBM"; the
// alignment is taken from the shape modules' descriptions only. Any other code is a plain picture's.
TEST(ShapeWriter, TheShapeFieldsAreReadFromShapeAndSequenceDescriptions) {
    Bytes anim = {0x6E, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0};
    const Bytes source = shapetest::File({{"anim", {shapetest::Bitmap(0x7D, 2, 2, Bytes(16, 9)), anim}}});
    FSHINFO described{};
    ASSERT_TRUE(shapetest::Describe(source, 0, described));
    ASSERT_EQ(described.animationCount, 1);
    const struct {
        const char* code;
        bool animated, aligned;
    } cases[] = {{"SHPI", true, true}, {"SHPX", true, true}, {"ILBM", true, false}, {"PNG ", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FSHINFO info = described;
        std::memcpy(info.base.code, c.code, 4);
        info.alignment = 64;
        const Bytes pixels(16, 9);
        cMemoryFile out({}, cIKWFile::kAccessWrite);
        DRAVO_setmodule(kDravoFormatFSH);
        GINSTANCE* instance = nullptr;
        ASSERT_EQ(DRAVO_wopen(&instance, &out, nullptr, 1), 1);
        EXPECT_EQ(DRAVO_write(instance, &info.base, pixels.data(), 8), 1);
        ASSERT_EQ(DRAVO_wclose(instance), 1);
        FSHINFO back{};
        ASSERT_TRUE(shapetest::Describe(out.Bytes(), 0, back));
        EXPECT_EQ(back.animationCount, c.animated ? 1 : 0);
        if (c.animated)
            EXPECT_EQ(back.animation[0][3], 4);
        EXPECT_EQ((shapetest::EntryOffset(out.Bytes(), 0) + 16) % 64 == 0, c.aligned)
            << "entry at " << shapetest::EntryOffset(out.Bytes(), 0);
    }
}
