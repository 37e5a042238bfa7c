// Each writer given pictures at the edges of what it holds: one pixel, one row, one column, odd
// sizes, the widest and tallest its header can say, and alpha 0 or 255 over the whole picture.
// Every file is read back by the same module and compared pixel for pixel.
#include <gtest/gtest.h>

#include "imagelib/dravo_test_support.h"

namespace {

using dravotest::Frame;

struct LimitSize {
    int32 w, h;
};

Frame WithAlphaEverywhere(Frame f, uint8 alpha) {
    for (size_t i = 0; i < f.pixels.size(); i += 4)
        f.pixels[i] = alpha;
    return f;
}

void ExpectRoundTrip(int32 format, const char* name, const Frame& f, bool compareAlpha) {
    std::string why;
    const std::vector<uint8> bytes = dravotest::Encode(format, f, &why);
    ASSERT_FALSE(bytes.empty()) << name << " " << f.info.width << "x" << f.info.height << ": " << why;
    Frame back;
    ASSERT_TRUE(dravotest::Decode(format, bytes, back, &why))
        << name << " " << f.info.width << "x" << f.info.height << ": " << why;
    EXPECT_EQ(dravotest::FirstDifference(back, f, compareAlpha), "")
        << name << " " << f.info.width << "x" << f.info.height << " bits " << f.info.bitsPerPixel << " alpha bits "
        << f.info.alphaBits;
}

TEST(DravoWriterLimitsTest, ThinOddAndWidestPicturesReadBackExactly) {
    const LimitSize small[] = {{1, 1}, {1, 257}, {257, 1}, {3, 5}, {7, 2}};
    struct LimitFormat {
        const char* name;
        int32 format;
        int32 formatFlags;  // BMP: variant 2 keeps an alpha channel
        bool alpha;         // whether the format keeps a 32-bit picture's alpha
        bool deep;          // whether it writes 32-bit pictures
        int32 widest;       // the library caps pictures at 16384 a side
    };
    const LimitFormat formats[] = {
        {"BMP", kDravoFormatBMP, 2, true, true, 16384},
        {"TGA", kDravoFormatTGA, 0, true, true, 16384},
        {"PNG", kDravoFormatPNG, 0, true, true, 16384},
        {"GIF", kDravoFormatGIF, 0, false, false, 16384},
    };
    for (const LimitFormat& fm : formats) {
        std::vector<LimitSize> sizes(std::begin(small), std::end(small));
        sizes.push_back({fm.widest, 1});
        sizes.push_back({1, fm.widest});
        for (const LimitSize s : sizes) {
            for (int32 packing = 0; packing < 2; ++packing) {
                Frame indexed = dravotest::Pattern8(s.w, s.h, 200);
                indexed.info.packing = packing;
                indexed.info.formatFlags = fm.formatFlags;
                ExpectRoundTrip(fm.format, fm.name, indexed, true);
                if (!fm.deep)
                    continue;
                Frame opaque = dravotest::Pattern32(s.w, s.h, false);
                opaque.info.packing = packing;
                opaque.info.formatFlags = fm.formatFlags;
                ExpectRoundTrip(fm.format, fm.name, opaque, true);
                for (const uint8 alpha : {uint8(0), uint8(255)}) {
                    Frame f = WithAlphaEverywhere(dravotest::Pattern32(s.w, s.h, true), alpha);
                    f.info.packing = packing;
                    f.info.formatFlags = fm.formatFlags;
                    ExpectRoundTrip(fm.format, fm.name, f, fm.alpha);
                }
            }
        }
    }
}

} // namespace

namespace {

TEST(DravoWriterLimitsTest, SmallPalettesAndFewStoredBitsReadBackExactly) {
    for (const int32 format : {kDravoFormatBMP, kDravoFormatTGA, kDravoFormatPNG, kDravoFormatGIF})
        for (const int32 stored : {1, 2, 4, 8})
            for (const int32 count : {1, 2, 1 << stored})
                for (int32 packing = 0; packing < 2; ++packing)
                    for (const LimitSize s : {LimitSize{1, 1}, LimitSize{9, 3}, LimitSize{1, 5}}) {
                        if (count > (1 << stored))
                            continue;
                        dravotest::Frame f = dravotest::Pattern8(s.w, s.h, count);
                        f.info.storedBits = stored;
                        f.info.packing = packing;
                        std::string why;
                        const std::vector<uint8> bytes = dravotest::Encode(format, f, &why);
                        ASSERT_FALSE(bytes.empty()) << format << " stored " << stored << ": " << why;
                        dravotest::Frame back;
                        ASSERT_TRUE(dravotest::Decode(format, bytes, back, &why))
                            << format << " stored " << stored << " count " << count << " packing " << packing << ": "
                            << why;
                        EXPECT_EQ(dravotest::FirstDifference(back, f), "")
                            << format << " stored " << stored << " count " << count << " packing " << packing << " "
                            << s.w << "x" << s.h;
                    }
}

} // namespace

namespace {

// A lossy writer at every quality, out-of-range ones included, and at thin sizes: the file reads
// back at its size, and a flat picture comes back near its colour.
TEST(DravoWriterLimitsTest, JpegOfThinSizesAndEveryQualityReadsBack) {
    for (const LimitSize s : {LimitSize{1, 1}, LimitSize{1, 300}, LimitSize{300, 1}, LimitSize{16384, 1}, LimitSize{9, 17}})
        for (const int32 quality : {-5, 0, 1, 50, 100, 101, 1000}) {
            dravotest::Frame f = dravotest::Pattern32(s.w, s.h, false);
            for (size_t i = 0; i < f.pixels.size(); i += 4) {
                f.pixels[i + 1] = 200;
                f.pixels[i + 2] = 60;
                f.pixels[i + 3] = 120;
            }
            f.info.quality = quality;
            std::string why;
            const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatJPEG, f, &why);
            ASSERT_FALSE(bytes.empty()) << s.w << "x" << s.h << " quality " << quality << ": " << why;
            dravotest::Frame back;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, back, &why)) << quality << ": " << why;
            ASSERT_EQ(back.info.width, s.w);
            ASSERT_EQ(back.info.height, s.h);
            if (quality < 50)
                continue;
            for (int32 y = 0; y < s.h; ++y)
                for (int32 x = 0; x < s.w; ++x) {
                    const ARGB p = back.Colour(x, y);
                    ASSERT_TRUE(std::abs(p.r - 200) <= 6 && std::abs(p.g - 60) <= 6 && std::abs(p.b - 120) <= 6)
                        << s.w << "x" << s.h << " quality " << quality << " at " << x << ", " << y << ": "
                        << dravotest::Describe(p);
                }
        }
}

} // namespace

namespace {

// A format of one picture a file refuses a second frame and writes nothing of it: the file stays
// the first frame's, whole, where a second picture would follow it unseen by every reader.
TEST(DravoWriterLimitsTest, SingleFrameFormatsRefuseASecondFrame) {
    const dravotest::Frame first = dravotest::Pattern8(13, 7, 200);
    const dravotest::Frame second = dravotest::Pattern32(5, 3, false);
    for (const int32 format : {kDravoFormatBMP, kDravoFormatTGA, kDravoFormatPNG, kDravoFormatJPEG}) {
        SCOPED_TRACE(format);
        const std::vector<uint8> alone = dravotest::Encode(format, first);
        ASSERT_FALSE(alone.empty());
        cMemoryFile file({}, cIKWFile::kAccessWrite);
        DRAVO_setmodule(format);
        GINSTANCE* instance = nullptr;
        ASSERT_EQ(DRAVO_wopen(&instance, &file, nullptr, 2), 1);
        EXPECT_EQ(DRAVO_write(instance, &first.info, first.pixels.data(), first.rowBytes), 1);
        EXPECT_EQ(DRAVO_write(instance, &second.info, second.pixels.data(), second.rowBytes), 0);
        EXPECT_NE(std::string(DRAVO_lasterror()).find("one frame"), std::string::npos) << DRAVO_lasterror();
        EXPECT_EQ(DRAVO_wclose(instance), 1);
        EXPECT_EQ(file.Bytes(), alone);
    }
}

} // namespace
