// Every reader refuses a picture wider or taller than 16384 pixels, or one that would take more
// than 256 MiB as 32-bit pixels, with a reason, before it asks for the picture's memory: the headers
// below claim sizes their few bytes could never fill. The widest accepted picture still reads.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "imagelib/dravo_test_support.h"
#include "imagelib/shapes/shape_test_support.h"

namespace {

using dravotest::Frame;
using dravotest::Put16;
using Bytes = std::vector<uint8>;

Bytes GreyPng(uint32 width, uint32 height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_GRAY;
    const Bytes pixels(size_t(width) * height, 9);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

Bytes GreyJpeg(uint32 width, uint32 height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(width, 100);
    while (cinfo.next_scanline < height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A logical screen of the given size holding one 1 x 1 image.
Bytes OnePixelGif(uint16 screenWidth, uint16 screenHeight) {
    Bytes v{'G', 'I', 'F', '8', '9', 'a'};
    Put16(v, screenWidth);
    Put16(v, screenHeight);
    v.insert(v.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    v.push_back(0x2C);
    Put16(v, 0);
    Put16(v, 0);
    Put16(v, 1);
    Put16(v, 1);
    v.push_back(0);
    v.insert(v.end(), {0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
    return v;
}

// A top-down 24-bit Targa header with `pixelBytes` bytes of pixels after it.
Bytes Targa(uint8 type, uint16 width, uint16 height, size_t pixelBytes) {
    Bytes v{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(v, width);
    Put16(v, height);
    v.insert(v.end(), {24, 0x20});
    v.resize(v.size() + pixelBytes, 7);
    return v;
}

Bytes Shape(uint8 code, uint16 width, uint16 height, size_t pixelBytes) {
    return shapetest::File({{"big", {shapetest::Bitmap(code, width, height, Bytes(pixelBytes, 1))}}});
}

TEST(DravoReaderSizeLimitsTest, PicturesPastTheSideOrMemoryLimitAreRefusedWithAReason) {
    struct Case {
        const char* name;
        int32 format;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"JPEG 16385 wide", kDravoFormatJPEG, GreyJpeg(16385, 8), "over 16384 pixels a side"},
        {"GIF screen 16385 wide", kDravoFormatGIF, OnePixelGif(16385, 1), "over 16384 pixels a side"},
        {"GIF screen 65535 square", kDravoFormatGIF, OnePixelGif(65535, 65535), "over 16384 pixels a side"},
        {"GIF screen 16384 square", kDravoFormatGIF, OnePixelGif(16384, 16384), "over 256 MiB"},
        {"Targa 16385 wide", kDravoFormatTGA, Targa(2, 16385, 1, 16385 * 3), "over 16384 pixels a side"},
        {"Targa run-length 16384 square", kDravoFormatTGA, Targa(10, 16384, 16384, 4), "over 256 MiB"},
        {"shape 16385 wide", kDravoFormatFSH, Shape(0x7B, 16385, 1, 16385), "over 16384 pixels a side"},
        {"shape 16384 square", kDravoFormatFSH, Shape(0x7B, 16384, 16384, 16), "over 256 MiB"},
        {"DXT shape 16384 square", kDravoFormatFSH, Shape(0x60, 16384, 16384, 16), "over 256 MiB"},
        // libpng itself holds the side limit; its reason names the header.
        {"PNG 16385 wide", kDravoFormatPNG, GreyPng(16385, 1), "IHDR"},
        {"PNG 16385 tall", kDravoFormatPNG, GreyPng(1, 16385), "IHDR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        std::string why;
        EXPECT_FALSE(dravotest::Decode(c.format, c.bytes, f, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }

    // The widest picture the limit allows reads whole.
    for (const auto& [name, format, bytes] : {std::tuple{"PNG", kDravoFormatPNG, GreyPng(16384, 1)},
                                              std::tuple{"Targa", kDravoFormatTGA, Targa(2, 16384, 1, 16384 * 3)}}) {
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(format, bytes, f, &why)) << name << ": " << why;
        EXPECT_EQ(f.info.width, 16384) << name;
    }
}

} // namespace
