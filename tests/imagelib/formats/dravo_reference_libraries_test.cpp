// The PNG, JPEG and GIF modules against the Debian libraries as the independent reference: what
// the library writes decodes with libpng, libjpeg and giflib to the frame it was given, and what
// those libraries write decodes through the library to what they decode themselves, at the small
// and odd sizes where row packing and padding go wrong. Then what every module shares: files cut
// short fail, callers' rows longer than their pixels are honoured both ways, and written bitmaps
// carry their header fields and zero padding.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "imagelib/dravo_test_support.h"
#include "imagelib/formats/reference_decoders.h"

namespace dravoreference {

using dravotest::Frame;

struct Size {
    int32 w, h;
};
// 1 x 1, single rows and columns, and widths that leave partial bytes and padded rows.
const Size kSizes[] = {{1, 1}, {2, 1}, {1, 3}, {3, 2}, {5, 3}, {7, 1}, {9, 4}, {17, 2}};

std::string SizeText(const Size& s) {
    return std::to_string(s.w) + " x " + std::to_string(s.h);
}

// ---- libpng ---------------------------------------------------------------------------------------


std::string FirstDifferenceFromARGB(const Frame& f, const std::vector<uint8>& argb, uint32 width, uint32 height) {
    if (uint32(f.info.width) != width || uint32(f.info.height) != height)
        return "sizes differ: " + std::to_string(f.info.width) + " x " + std::to_string(f.info.height);
    for (uint32 y = 0; y < height; ++y)
        for (uint32 x = 0; x < width; ++x) {
            const ARGB want = reinterpret_cast<const ARGB*>(argb.data())[size_t(y) * width + x];
            const ARGB got = f.Colour(int32(x), int32(y));
            if (!dravotest::SameARGB(want, got))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + dravotest::Describe(got) +
                       " instead of " + dravotest::Describe(want);
        }
    return "";
}

// A frame written by the PNG module and read back by libpng shows the frame's colours.
TEST(DravoReferenceLibrariesTest, PngFilesWrittenDecodeWithLibpng) {
    for (const Size& s : kSizes) {
        std::vector<std::pair<std::string, Frame>> frames;
        frames.emplace_back("RGB", dravotest::Pattern32(s.w, s.h, false, 3));
        frames.emplace_back("RGB with alpha", dravotest::Pattern32(s.w, s.h, true, 5));
        for (int32 bits : {1, 2, 4, 8}) {
            Frame p = dravotest::Pattern8(s.w, s.h, 1 << bits, bits == 8);
            p.info.storedBits = bits;
            frames.emplace_back(std::to_string(bits) + "-bit palette", p);
            Frame g = p;
            g.info.alphaBits = 0;
            for (int32 i = 0; i < (1 << bits); ++i) {
                const uint8 level = uint8(i * 255 / ((1 << bits) - 1));
                g.info.palette[i] = ARGB{255, level, level, level};
            }
            frames.emplace_back(std::to_string(bits) + "-bit grey", g);
        }
        for (const auto& [what, frame] : frames) {
            std::string why;
            const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatPNG, frame, &why);
            ASSERT_FALSE(bytes.empty()) << what << " " << SizeText(s) << ": " << why;
            PngPicture picture;
            ASSERT_TRUE(LibpngDecode(bytes, picture)) << what << " " << SizeText(s);
            EXPECT_EQ(FirstDifferenceFromARGB(frame, picture.argb, picture.width, picture.height), "")
                << what << " " << SizeText(s);
        }
    }
}

std::vector<uint8> LibpngEncode(uint32 width, uint32 height, int colourType, int depth,
                                const std::vector<std::vector<uint8>>& rows, const std::vector<png_color>& palette,
                                bool interlaced) {
    std::vector<uint8> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* o = static_cast<std::vector<uint8>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    // Indexes past the palette are written as given, for the files that test them.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, width, height, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& r : rows)
        pointers.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Files libpng writes, of every colour type and depth, plain and interlaced, decode through the
// module to the pixels libpng gives.
TEST(DravoReferenceLibrariesTest, PngFilesOfLibpngDecodeAsLibpngDecodesThem) {
    struct Kind {
        int colourType;
        int depth;
        int channels;
    };
    const Kind kinds[] = {{PNG_COLOR_TYPE_GRAY, 1, 1},      {PNG_COLOR_TYPE_GRAY, 2, 1},
                          {PNG_COLOR_TYPE_GRAY, 4, 1},      {PNG_COLOR_TYPE_GRAY, 8, 1},
                          {PNG_COLOR_TYPE_GRAY, 16, 1},     {PNG_COLOR_TYPE_PALETTE, 1, 1},
                          {PNG_COLOR_TYPE_PALETTE, 2, 1},   {PNG_COLOR_TYPE_PALETTE, 4, 1},
                          {PNG_COLOR_TYPE_PALETTE, 8, 1},   {PNG_COLOR_TYPE_RGB, 8, 3},
                          {PNG_COLOR_TYPE_RGB, 16, 3},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
                          {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},
                          {PNG_COLOR_TYPE_RGB_ALPHA, 16, 4}};
    uint32 seed = 11;
    for (const Kind& k : kinds)
        for (const Size& s : kSizes)
            for (bool interlaced : {false, true}) {
                const size_t rowBytes = (size_t(s.w) * k.channels * k.depth + 7) / 8;
                std::vector<std::vector<uint8>> rows(size_t(s.h), std::vector<uint8>(rowBytes));
                for (auto& r : rows)
                    for (auto& b : r) {
                        seed = seed * 1103515245u + 12345u;
                        b = uint8(seed >> 16);
                    }
                std::vector<png_color> palette;
                if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
                    for (int i = 0; i < (1 << k.depth); ++i)
                        palette.push_back(png_color{png_byte(i * 7), png_byte(255 - i), png_byte(i * 31)});
                }
                const std::vector<uint8> bytes = LibpngEncode(uint32(s.w), uint32(s.h), k.colourType, k.depth, rows,
                                                              palette, interlaced);
                ASSERT_FALSE(bytes.empty());
                PngPicture picture;
                ASSERT_TRUE(LibpngDecode(bytes, picture));
                Frame f;
                std::string why;
                const std::string what = "colour type " + std::to_string(k.colourType) + ", depth " +
                                         std::to_string(k.depth) + (interlaced ? ", interlaced " : ", ") +
                                         SizeText(s);
                ASSERT_TRUE(dravotest::Decode(kDravoFormatPNG, bytes, f, &why)) << what << ": " << why;
                EXPECT_EQ(FirstDifferenceFromARGB(f, picture.argb, picture.width, picture.height), "") << what;
            }
}

// ---- libjpeg --------------------------------------------------------------------------------------


std::vector<uint8> LibjpegEncode(uint32 width, uint32 height, int components, J_COLOR_SPACE space,
                                 const std::vector<uint8>& samples, bool adobe,
                                 void (*tune)(jpeg_compress_struct&) = nullptr) {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); };
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
    if (tune != nullptr)
        tune(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        JSAMPROW r = const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// What the JPEG module writes is the JPEG libjpeg reads: grey for grey palettes, RGB otherwise, the
// four-channel form with its marker; and it decodes through the module to libjpeg's own samples.
TEST(DravoReferenceLibrariesTest, JpegFilesWrittenDecodeWithLibjpegAndBack) {
    for (const Size& s : kSizes) {
        Frame rgb = dravotest::Pattern32(s.w, s.h, false, 9);
        rgb.info.packing = 1;
        rgb.info.quality = 95;
        Frame grey = dravotest::Pattern8(s.w, s.h, 200);
        for (int32 i = 0; i < 256; ++i)
            grey.info.palette[i] = ARGB{255, uint8(i), uint8(i), uint8(i)};
        Frame four = dravotest::Pattern32(s.w, s.h, true, 4);
        four.info.formatFlags = 1;
        struct Case {
            const char* what;
            const Frame* frame;
            int components;
            bool marker;
        };
        const Case cases[] = {{"RGB", &rgb, 3, false}, {"grey", &grey, 1, false}, {"four-channel", &four, 4, true}};
        for (const Case& c : cases) {
            std::string why;
            const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatJPEG, *c.frame, &why);
            ASSERT_FALSE(bytes.empty()) << c.what << " " << SizeText(s) << ": " << why;
            JpegPicture picture;
            ASSERT_TRUE(LibjpegDecode(bytes, picture)) << c.what << " " << SizeText(s);
            EXPECT_EQ(picture.width, uint32(s.w)) << c.what;
            EXPECT_EQ(picture.height, uint32(s.h)) << c.what;
            EXPECT_EQ(picture.components, c.components) << c.what;
            EXPECT_EQ(picture.marker, c.marker) << c.what;
            Frame back;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, back, &why)) << c.what << ": " << why;
            EXPECT_EQ(back.info.formatFlags, c.marker ? 1u : 0u) << c.what;
            int worst = 0, differing = 0;
            for (int32 y = 0; y < s.h; ++y)
                for (int32 x = 0; x < s.w; ++x) {
                    const uint8* p = picture.samples.data() + (size_t(y) * s.w + x) * c.components;
                    const ARGB got = back.Colour(x, y);
                    const ARGB want = c.components == 1   ? ARGB{255, p[0], p[0], p[0]}
                                      : c.components == 3 ? ARGB{255, p[0], p[1], p[2]}
                                                          : ARGB{p[0], p[1], p[2], p[3]};
                    differing += !dravotest::SameARGB(got, want);
                    const ARGB was = c.frame->Colour(x, y);
                    for (int ch = 0; ch < 4; ++ch) {
                        const int a = (&was.a)[ch], b = (&got.a)[ch];
                        if (c.components != 4 && ch == 0)
                            continue;
                        worst = std::max(worst, std::abs(a - b));
                    }
                }
            EXPECT_EQ(differing, 0) << c.what << " " << SizeText(s);
            // JPEG's loss, at the qualities written, on these noisy little pictures.
            EXPECT_LE(worst, 80) << c.what << " " << SizeText(s);
        }
    }
}

// libjpeg's grey, RGB and CMYK files decode through the module as the Part's conversions say.
TEST(DravoReferenceLibrariesTest, JpegFilesOfLibjpegDecodeAsLibjpegDecodesThem) {
    uint32 seed = 5;
    for (const Size& s : kSizes) {
        struct Kind {
            const char* what;
            int components;
            J_COLOR_SPACE space;
        };
        for (const Kind& k : {Kind{"grey", 1, JCS_GRAYSCALE}, Kind{"RGB", 3, JCS_RGB}, Kind{"CMYK", 4, JCS_CMYK}}) {
            std::vector<uint8> samples(size_t(s.w) * s.h * k.components);
            for (auto& b : samples) {
                seed = seed * 1103515245u + 12345u;
                b = uint8(seed >> 16);
            }
            const std::vector<uint8> bytes =
                LibjpegEncode(uint32(s.w), uint32(s.h), k.components, k.space, samples, k.components == 4);
            ASSERT_FALSE(bytes.empty());
            JpegPicture picture;
            ASSERT_TRUE(LibjpegDecode(bytes, picture));
            Frame f;
            std::string why;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, f, &why)) << k.what << ": " << why;
            EXPECT_EQ(f.info.bitsPerPixel, k.components == 1 ? 8 : 32) << k.what;
            std::string difference;
            for (int32 y = 0; y < s.h && difference.empty(); ++y)
                for (int32 x = 0; x < s.w && difference.empty(); ++x) {
                    const uint8* p = picture.samples.data() + (size_t(y) * s.w + x) * k.components;
                    ARGB want{255, p[0], p[0], p[0]};
                    if (k.components == 3)
                        want = ARGB{255, p[0], p[1], p[2]};
                    if (k.components == 4) {
                        // CMYK under libjpeg's Adobe marker holds inverted samples (255 for no ink).
                        const int c = 255 - p[0], m = 255 - p[1], ye = 255 - p[2], black = 255 - p[3];
                        want = ARGB{255, uint8(255 - std::min(255, c + black)),
                                    uint8(255 - std::min(255, m + black)),
                                    uint8(255 - std::min(255, ye + black))};
                    }
                    const ARGB got = f.Colour(x, y);
                    if (!dravotest::SameARGB(got, want))
                        difference = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                                     dravotest::Describe(got) + " instead of " + dravotest::Describe(want);
                }
            EXPECT_EQ(difference, "") << k.what << " " << SizeText(s);
        }
    }
}

// The other codings libjpeg writes, which cameras and paint programs use as well: progressive
// scans, restart markers, and both subsamplings, at the sizes where partial blocks go wrong.
TEST(DravoReferenceLibrariesTest, ProgressiveRestartedAndSubsampledJpegFilesDecodeAsLibjpegDecodesThem) {
    struct Coding {
        const char* what;
        void (*tune)(jpeg_compress_struct&);
    };
    const Coding codings[] = {
        {"progressive", [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }},
        {"restart every block row", [](jpeg_compress_struct& c) { c.restart_in_rows = 1; }},
        {"restart every block", [](jpeg_compress_struct& c) { c.restart_interval = 1; }},
        {"no subsampling", [](jpeg_compress_struct& c) {
             for (int i = 0; i < c.num_components; ++i)
                 c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
         }},
        {"progressive 4:1:1", [](jpeg_compress_struct& c) {
             c.comp_info[0].h_samp_factor = 4;
             c.comp_info[0].v_samp_factor = 1;
             jpeg_simple_progression(&c);
         }},
    };
    uint32 seed = 11;
    for (const Coding& coding : codings)
        for (const Size& s : {Size{1, 1}, Size{5, 3}, Size{17, 9}, Size{33, 18}})
            for (int components : {1, 3}) {
                std::vector<uint8> samples(size_t(s.w) * s.h * components);
                for (auto& b : samples) {
                    seed = seed * 1103515245u + 12345u;
                    b = uint8(seed >> 16);
                }
                const std::vector<uint8> bytes = LibjpegEncode(uint32(s.w), uint32(s.h), components,
                                                               components == 1 ? JCS_GRAYSCALE : JCS_RGB, samples,
                                                               false, coding.tune);
                const std::string what = std::string(coding.what) + (components == 1 ? " grey " : " RGB ") + SizeText(s);
                ASSERT_FALSE(bytes.empty()) << what;
                JpegPicture picture;
                ASSERT_TRUE(LibjpegDecode(bytes, picture)) << what;
                Frame f;
                std::string why;
                ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, f, &why)) << what << ": " << why;
                ASSERT_EQ(f.info.width, s.w) << what;
                ASSERT_EQ(f.info.height, s.h) << what;
                std::string difference;
                for (int32 y = 0; y < s.h && difference.empty(); ++y)
                    for (int32 x = 0; x < s.w && difference.empty(); ++x) {
                        const uint8* p = picture.samples.data() + (size_t(y) * s.w + x) * components;
                        const ARGB want = components == 1 ? ARGB{255, p[0], p[0], p[0]} : ARGB{255, p[0], p[1], p[2]};
                        const ARGB got = f.Colour(x, y);
                        if (!dravotest::SameARGB(got, want))
                            difference = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                                         dravotest::Describe(got) + " instead of " + dravotest::Describe(want);
                    }
                EXPECT_EQ(difference, "") << what;
            }
}

// ---- giflib ---------------------------------------------------------------------------------------


// Written 8-bit frames, alone and as an animation, are what giflib reads: the screen, each image's
// indexes, the colours and the transparent index.
TEST(DravoReferenceLibrariesTest, GifFilesWrittenDecodeWithGiflib) {
    for (const Size& s : kSizes) {
        for (int32 bits : {1, 2, 4, 8}) {
            Frame a = dravotest::Pattern8(s.w, s.h, 1 << bits, true);
            a.info.storedBits = bits;
            a.info.alphaBits = 1;
            for (int32 i = 0; i < (1 << bits); ++i)
                a.info.palette[i].a = 255;
            a.info.palette[(1 << bits) - 1].a = 0; // the transparent colour
            Frame b = a;
            for (auto& p : b.pixels)
                p = uint8(((1 << bits) - 1) - p);
            std::string why;
            const std::vector<uint8> bytes = dravotest::EncodeFrames(kDravoFormatGIF, {&a, &b}, &why);
            const std::string what = std::to_string(bits) + " bits, " + SizeText(s);
            ASSERT_FALSE(bytes.empty()) << what << ": " << why;
            GifReader reader{&bytes, 0};
            int error = 0;
            GifFileType* gif = DGifOpen(&reader, &GifReadFromVector, &error);
            ASSERT_NE(gif, nullptr) << what;
            ASSERT_EQ(DGifSlurp(gif), GIF_OK) << what << ": " << GifErrorString(gif->Error);
            EXPECT_EQ(gif->SWidth, s.w) << what;
            EXPECT_EQ(gif->SHeight, s.h) << what;
            ASSERT_EQ(gif->ImageCount, 2) << what;
            for (int i = 0; i < 2; ++i) {
                const Frame& f = i == 0 ? a : b;
                const SavedImage& image = gif->SavedImages[i];
                ASSERT_EQ(image.ImageDesc.Width, s.w) << what;
                ASSERT_EQ(image.ImageDesc.Height, s.h) << what;
                GraphicsControlBlock control{};
                ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << what;
                const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
                ASSERT_NE(map, nullptr);
                std::string difference;
                for (int32 y = 0; y < s.h && difference.empty(); ++y)
                    for (int32 x = 0; x < s.w && difference.empty(); ++x) {
                        const int index = image.RasterBits[y * s.w + x];
                        const ARGB want = f.Colour(x, y);
                        if (want.a == 0) {
                            if (index != control.TransparentColor)
                                difference = "(" + std::to_string(x) + ", " + std::to_string(y) + ") not transparent";
                            continue;
                        }
                        const GifColorType c = map->Colors[index];
                        if (index == control.TransparentColor || c.Red != want.r || c.Green != want.g ||
                            c.Blue != want.b)
                            difference = "(" + std::to_string(x) + ", " + std::to_string(y) + ") index " +
                                         std::to_string(index);
                    }
                EXPECT_EQ(difference, "") << what << ", image " << i;
            }
            DGifCloseFile(gif, &error);
        }
    }
}

int GifWriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// An image giflib writes, plain and interlaced, at each size and colour-table depth, decodes
// through the module to its indexes and colours.
TEST(DravoReferenceLibrariesTest, GifFilesOfGiflibDecodeToTheirIndexes) {
    uint32 seed = 3;
    for (const Size& s : kSizes)
        for (int bits : {1, 3, 8})
            for (bool interlaced : {false, true}) {
                std::vector<uint8> out;
                int error = 0;
                GifFileType* gif = EGifOpen(&out, &GifWriteToVector, &error);
                ASSERT_NE(gif, nullptr);
                ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
                for (int i = 0; i < (1 << bits); ++i)
                    map->Colors[i] = GifColorType{GifByteType(i * 9), GifByteType(255 - i), GifByteType(i * 5)};
                EGifSetGifVersion(gif, true);
                ASSERT_EQ(EGifPutScreenDesc(gif, s.w, s.h, bits, 0, map), GIF_OK);
                ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, s.w, s.h, interlaced, nullptr), GIF_OK);
                std::vector<uint8> indexes(size_t(s.w) * s.h);
                for (auto& v : indexes) {
                    seed = seed * 1103515245u + 12345u;
                    v = uint8((seed >> 16) % (1u << bits));
                }
                // An interlaced image is given its rows in the interlaced order.
                std::vector<int32> order;
                if (interlaced) {
                    for (int32 start : {0, 4, 2, 1})
                        for (int32 y = start; y < s.h; y += (start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2))
                            order.push_back(y);
                } else {
                    for (int32 y = 0; y < s.h; ++y)
                        order.push_back(y);
                }
                for (int32 y : order)
                    ASSERT_EQ(EGifPutLine(gif, indexes.data() + size_t(y) * s.w, s.w), GIF_OK);
                ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
                GifFreeMapObject(map);
                Frame f;
                std::string why;
                const std::string what = std::to_string(bits) + " bits" + (interlaced ? ", interlaced, " : ", ") +
                                         SizeText(s);
                ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, out, f, &why)) << what << ": " << why;
                ASSERT_EQ(f.info.width, s.w) << what;
                ASSERT_EQ(f.info.height, s.h) << what;
                EXPECT_EQ(f.info.formatFlags, interlaced ? 1u : 0u) << what;
                std::string difference;
                for (int32 y = 0; y < s.h && difference.empty(); ++y)
                    for (int32 x = 0; x < s.w && difference.empty(); ++x) {
                        const uint8 i = indexes[size_t(y) * s.w + x];
                        const ARGB want{255, uint8(i * 9), uint8(255 - i), uint8(i * 5)};
                        if (!dravotest::SameARGB(f.Colour(x, y), want))
                            difference = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                                         dravotest::Describe(f.Colour(x, y)) + " instead of " +
                                         dravotest::Describe(want);
                    }
                EXPECT_EQ(difference, "") << what;
            }
}

// ---- every module: files cut short ------------------------------------------------------------------

// A file cut anywhere inside its pixels fails to read (and never crashes or hangs).
TEST(DravoReferenceLibrariesTest, FilesCutShortFailToRead) {
    struct Case {
        const char* what;
        int32 format;
        Frame frame;
    };
    Frame packed8 = dravotest::Pattern8(13, 6, 40);
    packed8.info.packing = 1;
    Frame packed32 = dravotest::Pattern32(13, 6, true);
    packed32.info.packing = 1;
    Frame bits4 = dravotest::Pattern8(13, 6, 16);
    bits4.info.storedBits = 4;
    Frame bits1 = dravotest::Pattern8(13, 6, 2);
    bits1.info.storedBits = 1;
    const Case cases[] = {
        {"BMP 32-bit", kDravoFormatBMP, dravotest::Pattern32(13, 6, true)},
        {"BMP 24-bit", kDravoFormatBMP, dravotest::Pattern32(13, 6, false)},
        {"BMP 8-bit", kDravoFormatBMP, dravotest::Pattern8(13, 6, 40)},
        {"BMP 4-bit", kDravoFormatBMP, bits4},
        {"BMP 1-bit", kDravoFormatBMP, bits1},
        {"BMP RLE8", kDravoFormatBMP, packed8},
        {"Targa 32-bit", kDravoFormatTGA, dravotest::Pattern32(13, 6, true)},
        {"Targa 8-bit", kDravoFormatTGA, dravotest::Pattern8(13, 6, 40)},
        {"Targa packed 8-bit", kDravoFormatTGA, packed8},
        {"Targa packed 32-bit", kDravoFormatTGA, packed32},
        {"PNG", kDravoFormatPNG, dravotest::Pattern32(13, 6, true)},
        {"PNG palette", kDravoFormatPNG, dravotest::Pattern8(13, 6, 40)},
        {"JPEG", kDravoFormatJPEG, dravotest::Pattern32(21, 19, false)},
        {"GIF", kDravoFormatGIF, dravotest::Pattern8(13, 6, 40)},
        {"shape file 32-bit", kDravoFormatFSH, dravotest::Pattern32(13, 6, true)},
    };
    for (const Case& c : cases) {
        std::string why;
        const std::vector<uint8> whole = dravotest::Encode(c.format, c.frame, &why);
        ASSERT_FALSE(whole.empty()) << c.what << ": " << why;
        Frame back;
        ASSERT_TRUE(dravotest::Decode(c.format, whole, back, &why)) << c.what << ": " << why;
        // Cut within the last pixel bytes: a trailer (GIF's ';', PNG's IEND, a bitmap's end code)
        // may be missing without loss, so the cuts stop 16 bytes before the end.
        std::vector<size_t> delivered;
        for (size_t length = 0; length + 16 < whole.size(); ++length) {
            const std::vector<uint8> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
            Frame f;
            if (dravotest::Decode(c.format, cut, f))
                delivered.push_back(length);
        }
        EXPECT_TRUE(delivered.empty()) << c.what << ": " << delivered.size() << " cut files of " << whole.size()
                                       << " bytes read as whole, the first " << delivered.front() << " bytes long";
    }
}

// An index that the file's palette does not reach (a bitmap's or Targa file's short colour table, a
// PNG palette shorter than its indexes, GIF codes past the screen's colour table) is opaque black,
// as libpng expands it, not a transparent hole in a frame that says it has no alpha.
TEST(DravoReferenceLibrariesTest, IndexesPastTheFilesPaletteAreOpaqueBlack) {
    Frame shortPalette = dravotest::Pattern8(8, 1, 8);
    shortPalette.info.paletteCount = 2;
    for (int32 x = 0; x < 8; ++x)
        shortPalette.pixels[size_t(x)] = uint8(x == 1 ? 1 : x * 31);
    const std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, shortPalette);
    const std::vector<uint8> tga = dravotest::Encode(kDravoFormatTGA, shortPalette);

    // PNG: a palette of two entries under 8-bit indexes.
    const std::vector<png_color> twoColours = {{0, 255, 0}, {255, 254, 0}};
    const std::vector<uint8> png = LibpngEncode(8, 1, PNG_COLOR_TYPE_PALETTE, 8, {shortPalette.pixels}, twoColours,
                                                false);
    dravoreference::PngPicture expanded;
    ASSERT_TRUE(dravoreference::LibpngDecode(png, expanded));

    // GIF: written with a table of 256 colours, then the screen's table cut to two entries; the
    // image's codes keep their 8 bits.
    Frame gifFrame = shortPalette;
    gifFrame.info.paletteCount = 256;
    std::vector<uint8> gif = dravotest::Encode(kDravoFormatGIF, gifFrame);
    ASSERT_GT(gif.size(), 13u + 768u);
    ASSERT_EQ(gif[10] & 0x87, 0x87);
    gif[10] = uint8(gif[10] & ~0x07);
    gif.erase(gif.begin() + 13 + 6, gif.begin() + 13 + 768);

    const struct {
        const char* what;
        int32 format;
        const std::vector<uint8>* bytes;
        ARGB first, second;
    } cases[] = {
        {"BMP", kDravoFormatBMP, &bmp, shortPalette.info.palette[0], shortPalette.info.palette[1]},
        {"Targa", kDravoFormatTGA, &tga, shortPalette.info.palette[0], shortPalette.info.palette[1]},
        {"PNG", kDravoFormatPNG, &png, ARGB{255, 0, 255, 0}, ARGB{255, 255, 254, 0}},
        {"GIF", kDravoFormatGIF, &gif, shortPalette.info.palette[0], shortPalette.info.palette[1]},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes->empty()) << c.what;
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(c.format, *c.bytes, f, &why)) << c.what << ": " << why;
        ASSERT_EQ(f.info.bitsPerPixel, 8) << c.what;
        EXPECT_EQ(f.info.alphaBits, 0) << c.what;
        EXPECT_EQ(dravotest::Describe(f.Colour(0, 0)), dravotest::Describe(c.first)) << c.what;
        for (int32 x = 1; x < 8; ++x) {
            const uint8 index = shortPalette.pixels[size_t(x)];
            const ARGB want = index == 1 ? c.second : ARGB{255, 0, 0, 0};
            EXPECT_EQ(dravotest::Describe(f.Colour(x, 0)), dravotest::Describe(want)) << c.what << " index " << int(index);
            if (c.format == kDravoFormatPNG) {
                const uint8* p = expanded.argb.data() + size_t(x) * 4;
                EXPECT_EQ(dravotest::Describe(f.Colour(x, 0)), dravotest::Describe(ARGB{p[0], p[1], p[2], p[3]}))
                    << "libpng, index " << int(index);
            }
        }
    }
}

// Rows of the caller's buffers may be longer than the pixels: every module reads and writes frames
// whose rows are `rowBytes` apart, whatever their order in the file (bottom-up bitmaps and Targa
// files, interlaced GIF images), and leaves the bytes past each row's pixels alone.
TEST(DravoReferenceLibrariesTest, RowsLongerThanTheirPixelsAreHonouredBothWays) {
    constexpr int32 kPad = 12;
    Frame packed8 = dravotest::Pattern8(9, 5, 40);
    packed8.info.packing = 1;
    Frame bits4 = dravotest::Pattern8(9, 5, 16);
    bits4.info.storedBits = 4;
    Frame four = dravotest::Pattern32(9, 5, true);
    four.info.formatFlags = 1;
    const struct {
        const char* what;
        int32 format;
        Frame frame;
    } cases[] = {
        {"BMP 32-bit", kDravoFormatBMP, dravotest::Pattern32(9, 5, true)},
        {"BMP 24-bit", kDravoFormatBMP, dravotest::Pattern32(9, 5, false)},
        {"BMP RLE8", kDravoFormatBMP, packed8},
        {"BMP 4-bit", kDravoFormatBMP, bits4},
        {"Targa 32-bit", kDravoFormatTGA, dravotest::Pattern32(9, 5, true)},
        {"Targa packed 8-bit", kDravoFormatTGA, packed8},
        {"PNG", kDravoFormatPNG, dravotest::Pattern32(9, 5, true)},
        {"PNG 4-bit", kDravoFormatPNG, bits4},
        {"JPEG", kDravoFormatJPEG, four},
        {"GIF", kDravoFormatGIF, dravotest::Pattern8(9, 5, 40)},
        {"shape file 32-bit", kDravoFormatFSH, dravotest::Pattern32(9, 5, true)},
        {"shape file 8-bit", kDravoFormatFSH, dravotest::Pattern8(9, 5, 40)},
    };
    for (const auto& c : cases) {
        std::string why;
        const std::vector<uint8> plain = dravotest::Encode(c.format, c.frame, &why);
        ASSERT_FALSE(plain.empty()) << c.what << ": " << why;
        // The same picture handed over in long rows writes the same file.
        Frame longRows = c.frame;
        const int32 natural = c.frame.rowBytes;
        longRows.rowBytes = natural + kPad;
        longRows.pixels.assign(size_t(longRows.rowBytes) * size_t(c.frame.info.height), 0x5A);
        for (int32 y = 0; y < c.frame.info.height; ++y)
            std::memcpy(longRows.pixels.data() + size_t(y) * size_t(longRows.rowBytes),
                        c.frame.pixels.data() + size_t(y) * size_t(natural), size_t(natural));
        EXPECT_EQ(dravotest::Encode(c.format, longRows, &why), plain) << c.what << ": " << why;
        // Read into long rows: the same pixels, the padding untouched.
        Frame tight;
        ASSERT_TRUE(dravotest::Decode(c.format, plain, tight, &why)) << c.what << ": " << why;
        cMemoryFile file(plain, cIKWFile::kAccessRead);
        DRAVO_setmodule(c.format);
        GINSTANCE* instance = nullptr;
        ASSERT_GT(DRAVO_open(&instance, &file, nullptr, 1), 0) << c.what;
        GINFO* info = DRAVO_info(instance, 0);
        ASSERT_NE(info, nullptr) << c.what;
        const int32 rowBytes = int32(DravoRowBytes(*info)) + kPad;
        std::vector<uint8> rows(size_t(rowBytes) * size_t(info->height), 0xCD);
        EXPECT_EQ(DRAVO_read(instance, info, rows.data(), rowBytes), 1) << c.what << ": " << DRAVO_lasterror();
        gfree(info);
        DRAVO_close(instance);
        std::string difference;
        for (int32 y = 0; y < tight.info.height && difference.empty(); ++y) {
            const uint8* row = rows.data() + size_t(y) * size_t(rowBytes);
            if (std::memcmp(row, tight.pixels.data() + size_t(y) * size_t(tight.rowBytes), size_t(tight.rowBytes)) != 0)
                difference = "row " + std::to_string(y) + " differs";
            for (int32 i = tight.rowBytes; i < rowBytes && difference.empty(); ++i)
                if (row[i] != 0xCD)
                    difference = "row " + std::to_string(y) + "'s padding was written";
        }
        EXPECT_EQ(difference, "") << c.what;
    }
}

// The fields a written bitmap carries beside its pixels, and rows padded with zero bytes.
TEST(DravoReferenceLibrariesTest, WrittenBitmapsCarryTheirHeaderFieldsAndZeroPadding) {
    for (int32 width : {1, 2, 3, 5, 9}) {
        for (int32 bits : {1, 4, 8, 24, 32}) {
            Frame f = bits >= 24 ? dravotest::Pattern32(width, 3, bits == 32)
                                 : dravotest::Pattern8(width, 3, 1 << std::min(bits, 8));
            if (bits < 24)
                f.info.storedBits = bits;
            f.info.dotsPerInch = 72.0f;
            std::string why;
            const std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, f, &why);
            ASSERT_FALSE(bmp.empty()) << why;
            const std::string what = std::to_string(bits) + " bits, " + std::to_string(width) + " wide";
            const uint32 headerSize = load_le32(&bmp[14]);
            const uint32 fileBits = load_le16(&bmp[28]);
            EXPECT_EQ(load_le16(&bmp[26]), 1u) << what << ": planes";
            EXPECT_EQ(load_le32(&bmp[38]), 2835u) << what << ": 72 dots per inch as pixels per metre";
            EXPECT_EQ(load_le32(&bmp[42]), 2835u) << what;
            const uint32 colours = bits <= 8 ? uint32(1 << bits) : 0;
            EXPECT_EQ(load_le32(&bmp[46]), colours) << what << ": colours used";
            EXPECT_EQ(load_le32(&bmp[50]), 0u) << what << ": important colours";
            const uint32 masks = load_le32(&bmp[30]) == 3 && headerSize == 40 ? 12 : 0;
            EXPECT_EQ(load_le32(&bmp[10]), 14 + headerSize + masks + 4 * colours) << what << ": data offset";
            for (uint32 i = 0; i < colours; ++i) {
                const uint8* entry = &bmp[14 + headerSize + masks + 4 * i];
                const ARGB& p = f.info.palette[i];
                EXPECT_TRUE(entry[0] == p.b && entry[1] == p.g && entry[2] == p.r && entry[3] == 255)
                    << what << ": palette entry " << i;
            }
            const size_t used = (size_t(width) * fileBits + 7) / 8;
            const size_t stride = (size_t(width) * fileBits + 31) / 32 * 4;
            for (int32 y = 0; y < 3; ++y)
                for (size_t i = used; i < stride; ++i)
                    EXPECT_EQ(bmp[load_le32(&bmp[10]) + size_t(y) * stride + i], 0) << what << ": row " << y;
            if (bits <= 4) {
                // The bits of the last byte past the row's pixels are zero too.
                const uint32 spare = uint32(used * 8 - size_t(width) * fileBits);
                for (int32 y = 0; y < 3; ++y)
                    EXPECT_EQ(bmp[load_le32(&bmp[10]) + size_t(y) * stride + used - 1] & ((1u << spare) - 1), 0u)
                        << what << ": row " << y;
            }
        }
    }
}

} // namespace dravoreference
