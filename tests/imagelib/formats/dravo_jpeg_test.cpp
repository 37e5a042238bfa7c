// The JPEG module: written frames read back within a stated PSNR; the four-channel form keeps its
// four samples; CMYK files and files starting with other markers decode; damaged and empty streams
// fail with libjpeg's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "imagelib/dravo_test_support.h"
#include "imagelib/formats/dravo_jpeg.h"

namespace {

using dravotest::Frame;

// A smooth picture, the kind JPEG is made for.
Frame Smooth(int32 width, int32 height, bool alpha) {
    Frame f = dravotest::Pattern32(width, height, alpha);
    for (int32 y = 0; y < height; ++y)
        for (int32 x = 0; x < width; ++x) {
            auto* p = reinterpret_cast<ARGB*>(f.pixels.data() + size_t(y) * f.rowBytes) + x;
            *p = ARGB{uint8(alpha ? 40 + x * 2 : 255), uint8(x * 3), uint8(y * 3), uint8(128 + (x - y))};
        }
    f.info.packing = 1;
    f.info.quality = 90;
    return f;
}

// PSNR in dB over the colour channels (and alpha when asked) of two frames of one size.
double Psnr(const Frame& a, const Frame& b, bool withAlpha) {
    double sum = 0;
    int64 count = 0;
    for (int32 y = 0; y < a.info.height; ++y)
        for (int32 x = 0; x < a.info.width; ++x) {
            const ARGB p = a.Colour(x, y), q = b.Colour(x, y);
            const int d[4] = {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a};
            for (int c = 0; c < (withAlpha ? 4 : 3); ++c) {
                sum += d[c] * d[c];
                ++count;
            }
        }
    const double mse = sum / double(count);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The quantisation values of the first DQT table (8-bit precision).
std::vector<uint8> FirstQuantTable(const std::vector<uint8>& jpeg) {
    for (size_t i = 2; i + 4 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
            return std::vector<uint8>(jpeg.begin() + long(i) + 5, jpeg.begin() + long(i) + 5 + 64);
    return {};
}

// How a CMYK JPEG is stored: libjpeg writes an Adobe marker with CMYK and YCCK data (and needs one to
// tell YCCK apart), and files with that marker hold inverted samples, 255 for no ink, as Photoshop
// writes them; without the marker the samples are plain.
enum class CmykForm { kPlain, kAdobe, kAdobeYcck };

// A JPEG made with libjpeg directly: `setup` adjusts the compressor after its defaults, `fill`
// gives each row's samples.
template <typename tSetup, typename tFill>
std::vector<uint8> LibjpegCompress(int32 width, int32 height, int32 components, J_COLOR_SPACE space, tSetup setup,
                                   tFill fill) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    setup(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8> row(size_t(width) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(row.data(), int32(cinfo.next_scanline));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// A CMYK JPEG of one flat colour made with libjpeg directly.
std::vector<uint8> CmykJpeg(uint8 c, uint8 m, uint8 y, uint8 k, CmykForm form = CmykForm::kAdobe) {
    const uint8 flip = form == CmykForm::kPlain ? 0 : 255;
    return LibjpegCompress(
        8, 8, 4, JCS_CMYK,
        [&](jpeg_compress_struct& cinfo) {
            if (form == CmykForm::kAdobeYcck)
                jpeg_set_colorspace(&cinfo, JCS_YCCK);
            cinfo.write_Adobe_marker = form != CmykForm::kPlain;
            jpeg_set_quality(&cinfo, 100, TRUE);
        },
        [&](uint8* row, int32) {
            for (int x = 0; x < 8; ++x) {
                row[x * 4] = c ^ flip;
                row[x * 4 + 1] = m ^ flip;
                row[x * 4 + 2] = y ^ flip;
                row[x * 4 + 3] = k ^ flip;
            }
        });
}

TEST(DravoJPEGTest, WrittenFramesReadBackWithinTheStatedLoss) {
    // Quality 90 on smooth pictures keeps every form above 38 dB.
    constexpr double kMinimumPsnr = 38.0;
    const Frame rgb = Smooth(64, 48, false);
    Frame grey = dravotest::Pattern8(40, 30, 256);
    for (int32 i = 0; i < 256; ++i)
        grey.info.palette[i] = ARGB{255, uint8(i), uint8(i), uint8(i)};
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 40; ++x)
            grey.pixels[size_t(y) * 40 + x] = uint8(x * 5 + y);
    grey.info.packing = 1;
    grey.info.quality = 90;
    Frame fourChannel = Smooth(32, 32, true);
    fourChannel.info.formatFlags = 1;
    struct Case {
        const char* name;
        const Frame& frame;
        int32 bits;
        uint32 flags;
        bool alpha;
    };
    const Case cases[] = {{"RGB", rgb, 32, 0, false}, {"grey", grey, 8, 0, false}, {"four-channel", fourChannel, 32, 1, true}};
    for (const Case& c : cases) {
        std::string why;
        const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatJPEG, c.frame, &why);
        ASSERT_FALSE(bytes.empty()) << c.name << ": " << why;
        Frame back;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, back, &why)) << c.name << ": " << why;
        EXPECT_EQ(back.info.bitsPerPixel, c.bits) << c.name;
        EXPECT_EQ(back.info.formatFlags, c.flags) << c.name;
        EXPECT_EQ(back.info.quality, 70) << c.name;
        const double psnr = Psnr(back, c.frame, c.alpha);
        EXPECT_GE(psnr, kMinimumPsnr) << c.name;
        std::printf("JPEG round trip, %s, quality 90: %.1f dB\n", c.name, psnr);
    }
}

TEST(DravoJPEGTest, AFrameWithoutPackingIsWrittenAtQuality100) {
    Frame f = Smooth(16, 16, false);
    f.info.quality = 10;
    f.info.packing = 0;
    const std::vector<uint8> q100 = FirstQuantTable(dravotest::Encode(kDravoFormatJPEG, f));
    ASSERT_EQ(q100.size(), 64u);
    EXPECT_EQ(std::count(q100.begin(), q100.end(), 1), 64);
    f.info.packing = 1;
    const std::vector<uint8> q10 = FirstQuantTable(dravotest::Encode(kDravoFormatJPEG, f));
    ASSERT_EQ(q10.size(), 64u);
    EXPECT_GT(q10[0], 20);
}

TEST(DravoJPEGTest, ResolutionTravelsInTheJfifHeader) {
    Frame f = Smooth(8, 8, false);
    f.info.dotsPerInch = 150.0f;
    Frame back;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, dravotest::Encode(kDravoFormatJPEG, f), back));
    EXPECT_EQ(back.info.dotsPerInch, 150.0f);
    f.info.dotsPerInch = 0.0f;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, dravotest::Encode(kDravoFormatJPEG, f), back));
    EXPECT_EQ(back.info.dotsPerInch, 0.0f);
}

TEST(DravoJPEGTest, ProbingAcceptsAStartOfImageFollowedByAnyMarker) {
    struct Case {
        std::vector<uint8> bytes;
        int32 score;
    };
    const Case cases[] = {{{0xFF, 0xD8, 0xFF, 0xE0}, 100}, {{0xFF, 0xD8, 0xFF, 0xED}, 100},
                          {{0xFF, 0xD8, 0xFF, 0xDB}, 100}, {{0xFF, 0xD8, 0xFF, 0xE2}, 100},
                          {{0xFF, 0xD8, 0xFF, 0xFF}, 0},   {{0x89, 'P', 'N', 'G'}, 0},
                          {{0xFF, 0xD8}, 0}};
    DRAVO_setmodule(kDravoFormatJPEG);
    for (const Case& c : cases) {
        cMemoryFile file(c.bytes, cIKWFile::kAccessRead);
        EXPECT_EQ(DRAVO_is(&file), c.score) << int(c.bytes.back());
    }
}

TEST(DravoJPEGTest, OtherFilesDecode) {
    Frame f;
    std::string why;
    // CMYK: red = 255 - min(255, C + K), whether the samples are stored plain or inverted under an
    // Adobe marker; no ink is white either way.
    for (const CmykForm form : {CmykForm::kPlain, CmykForm::kAdobe}) {
        const bool adobe = form == CmykForm::kAdobe;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, CmykJpeg(100, 0, 20, 200, form), f, &why)) << why;
        EXPECT_EQ(f.info.bitsPerPixel, 32);
        EXPECT_EQ(f.At(3, 3).r, 0) << adobe;
        EXPECT_NEAR(f.At(3, 3).g, 55, 2) << adobe;
        EXPECT_NEAR(f.At(3, 3).b, 35, 2) << adobe;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, CmykJpeg(0, 0, 0, 0, form), f, &why)) << why;
        EXPECT_EQ(dravotest::Describe(f.At(5, 2)), "FFFFFFFF") << adobe;
    }

    // A short APP13 marker is skipped without effect; a file starting with its tables decodes.
    Frame rgb = Smooth(16, 16, false);
    std::vector<uint8> plain = dravotest::Encode(kDravoFormatJPEG, rgb);
    std::vector<uint8> marked = plain;
    const uint8 app13[] = {0xFF, 0xED, 0x00, 0x07, 'V', 'O', 'D', 'I', 'V'};
    marked.insert(marked.begin() + 2, std::begin(app13), std::end(app13));
    Frame a, b;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, plain, a, &why)) << why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, marked, b, &why)) << why;
    EXPECT_EQ(b.info.formatFlags, 0u);
    EXPECT_EQ(dravotest::FirstDifference(a, b), "");
    // Drop the JFIF header: the stream then starts with its quantisation tables.
    std::vector<uint8> bare = plain;
    ASSERT_EQ(bare[3], 0xE0);
    const size_t app0 = size_t(bare[4]) << 8 | bare[5];
    bare.erase(bare.begin() + 2, bare.begin() + 4 + long(app0));
    ASSERT_EQ(bare[3], 0xDB);
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bare, b, &why)) << why;
    EXPECT_EQ(dravotest::FirstDifference(a, b), "");
}

// A smooth picture made with libjpeg directly (the module writes baseline), progressive or
// sequential with one scan for each component.
std::vector<uint8> MultiScanJpeg(int32 width, int32 height, bool progressive) {
    static const jpeg_scan_info kOneComponentEach[3] = {
        {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    return LibjpegCompress(
        width, height, 3, JCS_RGB,
        [progressive](jpeg_compress_struct& cinfo) {
            if (progressive) {
                jpeg_simple_progression(&cinfo);
            } else {
                cinfo.scan_info = kOneComponentEach;
                cinfo.num_scans = 3;
            }
        },
        [&](uint8* row, int32 y) {
            for (int32 x = 0; x < width; ++x) {
                row[size_t(x) * 3] = uint8(x * 3);
                row[size_t(x) * 3 + 1] = uint8(y * 3);
                row[size_t(x) * 3 + 2] = uint8(128 + x - y);
            }
        });
}

// The offsets of the start-of-scan markers after the first: cutting there leaves whole scans only.
std::vector<size_t> LaterScanStarts(const std::vector<uint8>& jpeg) {
    std::vector<size_t> starts;
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            starts.push_back(i);
    if (!starts.empty())
        starts.erase(starts.begin());
    return starts;
}

// libjpeg fills what a cut stream lacks (grey rows, unrefined blocks, components never scanned), at
// most with a warning; such a read fails, while a stream that lacks only its end-of-image marker
// still holds the whole picture.
TEST(DravoJPEGTest, StreamsCutInsideThePictureFail) {
    const std::vector<uint8> baseline = dravotest::Encode(kDravoFormatJPEG, Smooth(64, 64, false));
    const std::vector<uint8> progressive = MultiScanJpeg(48, 40, true);
    const std::vector<uint8> sequential = MultiScanJpeg(48, 40, false);
    ASSERT_GE(LaterScanStarts(progressive).size(), 3u);
    ASSERT_EQ(LaterScanStarts(sequential).size(), 2u);
    for (const std::vector<uint8>* whole : {&baseline, &progressive, &sequential}) {
        Frame full, f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, *whole, full, &why)) << why;
        const std::vector<uint8> noEnd(whole->begin(), whole->end() - 2);
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, noEnd, f, &why)) << why;
        EXPECT_EQ(dravotest::FirstDifference(full, f), "");

        std::vector<size_t> cuts = {whole->size() - 3, whole->size() * 2 / 3, whole->size() / 3};
        // Cut between scans: a progressive picture's later refinements, or a sequential picture's
        // later components, are missing.
        const std::vector<size_t> scans = LaterScanStarts(*whole);
        cuts.insert(cuts.end(), scans.begin(), scans.end());
        for (const size_t length : cuts) {
            const std::vector<uint8> cut(whole->begin(), whole->begin() + std::ptrdiff_t(length));
            EXPECT_FALSE(dravotest::Decode(kDravoFormatJPEG, cut, f, &why))
                << (whole == &baseline ? "baseline" : whole == &progressive ? "progressive" : "sequential")
                << " cut to " << length << " of " << whole->size();
            EXPECT_NE(why.find("JPEG: "), std::string::npos) << why;
        }
    }
}

// A progressive grey picture whose first scan codes every block's DC term as zero, followed by
// `emptyScans` more DC scans that hold no data (libjpeg warns and fills them) and the end marker.
std::vector<uint8> ManyScanJpeg(int32 side, int32 emptyScans) {
    std::vector<uint8> jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    jpeg.insert(jpeg.end(), 64, 1);
    const uint8 frame[] = {0xFF, 0xC2, 0x00, 0x0B, 0x08, uint8(side >> 8), uint8(side), uint8(side >> 8),
                           uint8(side), 0x01, 0x01, 0x11, 0x00};
    jpeg.insert(jpeg.end(), std::begin(frame), std::end(frame));
    // DC table 0: the one code "0" for a difference of size 0.
    const uint8 table[] = {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    jpeg.insert(jpeg.end(), std::begin(table), std::end(table));
    const uint8 scan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
    const int64 blocks = int64(side / 8) * (side / 8);
    for (int32 s = 0; s <= emptyScans; ++s) {
        jpeg.insert(jpeg.end(), std::begin(scan), std::end(scan));
        if (s == 0)
            jpeg.insert(jpeg.end(), size_t((blocks + 7) / 8), 0x00);
    }
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    return jpeg;
}

// Each scan walks every block of its components, whatever it holds: a stream of many scans over a
// large picture, a few bytes each, is refused once its scans together pass the most blocks one
// stream may cover, with the reason.
TEST(DravoJPEGTest, ScansCoveringTooManyBlocksFail) {
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, ManyScanJpeg(64, 1000), f, &why)) << why;
    EXPECT_EQ(f.info.width, 64);
    EXPECT_EQ(f.Index(10, 20), 128);

    constexpr int32 kSide = 4096; // 256 Ki blocks a scan
    const auto scans = int32(kDravoJPEGMostBlocksScanned / (uint64(kSide / 8) * (kSide / 8)));
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, ManyScanJpeg(kSide, 1), f, &why)) << why;
    EXPECT_FALSE(dravotest::Decode(kDravoFormatJPEG, ManyScanJpeg(kSide, scans), f, &why));
    EXPECT_NE(why.find("JPEG: the scans cover more blocks"), std::string::npos) << why;
}

TEST(DravoJPEGTest, EmptyDamagedAndRefusedStreamsFail) {
    Frame f;
    std::string why;
    EXPECT_FALSE(dravotest::Decode(kDravoFormatJPEG, {}, f, &why));
    EXPECT_NE(why.find("JPEG: "), std::string::npos) << why;
    std::vector<uint8> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x08};
    garbage.resize(200, 0x41);
    EXPECT_FALSE(dravotest::Decode(kDravoFormatJPEG, garbage, f, &why));
    EXPECT_NE(why.find("JPEG: "), std::string::npos) << why;

    const Frame big = Smooth(64, 64, false);
    cMemoryFile file({}, cIKWFile::kAccessWrite);
    file.SetWriteLimit(1000);
    DRAVO_setmodule(kDravoFormatJPEG);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(DRAVO_wopen(&instance, &file, nullptr, 1), 1);
    EXPECT_EQ(DRAVO_write(instance, &big.info, big.pixels.data(), big.rowBytes), 0);
    EXPECT_NE(std::string(DRAVO_lasterror()).find("write"), std::string::npos) << DRAVO_lasterror();
    EXPECT_EQ(DRAVO_wclose(instance), 0) << "the file holds no whole picture";
}

} // namespace

TEST(DravoJPEGTest, PalettedFramesAreWrittenThroughTheirPalette) {
    // Columns of 16 pixels of one index each, so the middle of a column keeps its colour.
    Frame f = dravotest::Pattern8(64, 16, 4, true);
    f.info.palette[0] = ARGB{255, 200, 30, 40};
    f.info.palette[1] = ARGB{128, 20, 180, 60};
    f.info.palette[2] = ARGB{40, 90, 90, 220};
    f.info.palette[3] = ARGB{0, 250, 250, 20};
    for (int32 y = 0; y < 16; ++y)
        for (int32 x = 0; x < 64; ++x)
            f.pixels[size_t(y) * 64 + x] = uint8(x / 16);
    f.info.packing = 1;
    f.info.quality = 95;
    for (uint32 flags : {0u, 1u}) {
        f.info.formatFlags = flags;
        Frame back;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, dravotest::Encode(kDravoFormatJPEG, f), back, &why)) << why;
        ASSERT_EQ(back.info.bitsPerPixel, 32);
        for (int32 i = 0; i < 4; ++i) {
            const ARGB want = f.info.palette[i], got = back.At(i * 16 + 8, 8);
            EXPECT_NEAR(got.r, want.r, 6) << flags << " index " << i;
            EXPECT_NEAR(got.g, want.g, 6) << flags << " index " << i;
            EXPECT_NEAR(got.b, want.b, 6) << flags << " index " << i;
            // The four-channel form keeps the palette's alpha; the RGB form is opaque.
            EXPECT_NEAR(got.a, flags != 0 ? want.a : 255, 6) << flags << " index " << i;
        }
    }
}

TEST(DravoJPEGTest, StreamsLongerThanTheBufferAreReadAndWrittenWhole) {
    // Gradients without edges, with a little noise so that the stream is long.
    Frame f = dravotest::Pattern32(256, 128, false);
    for (int32 y = 0; y < 128; ++y)
        for (int32 x = 0; x < 256; ++x) {
            auto* p = reinterpret_cast<ARGB*>(f.pixels.data() + size_t(y) * f.rowBytes) + x;
            *p = ARGB{255, uint8(x), uint8(y * 2), uint8(64 + ((x * 7 + y * 13) % 5))};
        }
    const Frame big = f;
    f.info.packing = 0; // quality 100: well past one 4,096-byte buffer
    const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatJPEG, f);
    ASSERT_GT(bytes.size(), 2u * 4096);
    // Application markers longer than the buffer are skipped across refills.
    std::vector<uint8> padded = bytes;
    std::vector<uint8> markers;
    for (uint8 code : {0xE1, 0xED}) {
        const size_t length = 6000;
        markers.insert(markers.end(), {0xFF, code, uint8(length >> 8), uint8(length & 0xFF)});
        for (size_t i = 2; i < length; ++i)
            markers.push_back(uint8('a' + i % 26));
    }
    padded.insert(padded.begin() + 2, markers.begin(), markers.end());
    Frame a, b;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, a, &why)) << why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, padded, b, &why)) << why;
    EXPECT_EQ(b.info.formatFlags, 0u);
    EXPECT_EQ(dravotest::FirstDifference(a, b), "");
    EXPECT_GE(Psnr(a, big, false), 40.0);

    // A stream that takes the first buffer but not the second fails the write.
    cMemoryFile file({}, cIKWFile::kAccessWrite);
    file.SetWriteLimit(6000);
    DRAVO_setmodule(kDravoFormatJPEG);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(DRAVO_wopen(&instance, &file, nullptr, 1), 1);
    EXPECT_EQ(DRAVO_write(instance, &f.info, f.pixels.data(), f.rowBytes), 0);
    EXPECT_NE(std::string(DRAVO_lasterror()).find("write"), std::string::npos) << DRAVO_lasterror();
    EXPECT_EQ(DRAVO_wclose(instance), 0) << "the file holds no whole picture";
    EXPECT_EQ(file.Bytes().size(), 6000u);
}

TEST(DravoJPEGTest, YcckFilesDecodeAsCmyk) {
    Frame f;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, CmykJpeg(100, 0, 20, 200, CmykForm::kAdobeYcck), f, &why))
        << why;
    EXPECT_EQ(f.info.bitsPerPixel, 32);
    EXPECT_EQ(f.info.formatFlags, 0u);
    EXPECT_EQ(f.At(3, 3).a, 255);
    EXPECT_EQ(f.At(3, 3).r, 0);
    EXPECT_NEAR(f.At(3, 3).g, 55, 3);
    EXPECT_NEAR(f.At(3, 3).b, 35, 3);
}
