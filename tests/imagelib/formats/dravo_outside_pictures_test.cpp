// Pictures made by other programs: the PNG, JPEG and GIF files that Debian packages installed on
// this machine keep under /usr/share decode through the library to the same pixels as libpng,
// libjpeg and giflib give when they decode the file directly. A machine without such files skips.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <jpeglib.h>

#include "imagelib/dravo_test_support.h"

namespace {

using dravotest::Frame;

// The files under /usr/share with one of the extensions, in path order. The tree is walked once.
std::vector<std::string> FilesUnder(const char* root, std::initializer_list<const char*> extensions) {
    static const std::vector<std::string> pictures = [root] {
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (error)
                break;
            const std::string extension = it->path().extension().string();
            if (extension.size() >= 4 && extension.size() <= 5 && it->is_regular_file(error))
                found.push_back(it->path().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    std::vector<std::string> paths;
    for (const std::string& path : pictures) {
        std::string extension = std::filesystem::path(path).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* e : extensions)
            if (extension == e)
                paths.push_back(path);
    }
    return paths;
}

std::vector<uint8> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(in), {});
}

// The file decoded with libpng alone, every colour type expanded to ARGB bytes. False when libpng
// refuses the file.
bool LibpngARGB(const std::vector<uint8>& bytes, uint32& width, uint32& height, std::vector<uint8>& out) {
    struct Reader {
        const std::vector<uint8>* bytes;
        size_t at;
    } reader{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                             [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->at + length > r->bytes->size())
            png_error(p, "short");
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
    });
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.assign(size_t(width) * height * 4, 0);
    for (uint32 y = 0; y < height; ++y)
        rows.push_back(out.data() + size_t(y) * width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The file decoded with libjpeg alone: RGB, or grey as three equal samples.
bool LibjpegRGB(const std::vector<uint8>& bytes, uint32& width, uint32& height, std::vector<uint8>& out) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); };
    errors.pub.output_message = [](j_common_ptr) {};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_YCbCr)
        cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    width = cinfo.output_width;
    height = cinfo.output_height;
    const int components = cinfo.output_components;
    out.assign(size_t(width) * height * 3, 0);
    std::vector<uint8> row(size_t(width) * components);
    while (cinfo.output_scanline < height) {
        uint8* target = out.data() + size_t(cinfo.output_scanline) * width * 3;
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (uint32 x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                target[x * 3 + c] = row[x * components + (components == 1 ? 0 : c)];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

int ReadFromVector(GifFileType* gif, GifByteType* data, int length) {
    auto* r = static_cast<std::pair<const std::vector<uint8>*, size_t>*>(gif->UserData);
    const size_t n = std::min(size_t(length), r->first->size() - r->second);
    std::memcpy(data, r->first->data() + r->second, n);
    r->second += n;
    return int(n);
}

TEST(DravoOutsidePicturesTest, PngFilesDecodeAsLibpngDecodesThem) {
    const std::vector<std::string> paths = FilesUnder("/usr/share", {".png"});
    if (paths.empty())
        GTEST_SKIP() << "no PNG files under /usr/share";
    // At most this many, spread evenly over the sorted paths (a desktop has thousands of icons).
    constexpr size_t kMostFiles = 1000;
    const size_t step = (paths.size() + kMostFiles - 1) / kMostFiles;
    int compared = 0, refusedByBoth = 0;
    for (size_t i = 0; i < paths.size(); i += step) {
        const std::string& path = paths[i];
        const std::vector<uint8> bytes = ReadAll(path);
        uint32 width = 0, height = 0;
        std::vector<uint8> expected;
        const bool direct = LibpngARGB(bytes, width, height, expected);
        Frame f;
        std::string why;
        const bool ours = dravotest::Decode(kDravoFormatPNG, bytes, f, &why);
        if (!direct) {
            EXPECT_FALSE(ours) << path << ": libpng refuses it, the library decoded it";
            ++refusedByBoth;
            continue;
        }
        ASSERT_TRUE(ours) << path << ": " << why;
        ASSERT_EQ(uint32(f.info.width), width) << path;
        ASSERT_EQ(uint32(f.info.height), height) << path;
        std::string difference;
        for (uint32 y = 0; y < height && difference.empty(); ++y)
            for (uint32 x = 0; x < width && difference.empty(); ++x) {
                const ARGB want = reinterpret_cast<const ARGB*>(expected.data())[size_t(y) * width + x];
                const ARGB got = f.Colour(int32(x), int32(y));
                if (!dravotest::SameARGB(want, got))
                    difference = std::to_string(x) + ", " + std::to_string(y) + ": " + dravotest::Describe(got) +
                                 " instead of " + dravotest::Describe(want);
            }
        EXPECT_EQ(difference, "") << path;
        ++compared;
    }
    std::printf("PNG files compared with libpng: %d of %zu (%d refused by both)\n", compared, paths.size(),
                refusedByBoth);
    EXPECT_GT(compared, 0);
}

TEST(DravoOutsidePicturesTest, JpegFilesDecodeAsLibjpegDecodesThem) {
    const std::vector<std::string> paths = FilesUnder("/usr/share", {".jpg", ".jpeg"});
    if (paths.empty())
        GTEST_SKIP() << "no JPEG files under /usr/share";
    for (const std::string& path : paths) {
        const std::vector<uint8> bytes = ReadAll(path);
        uint32 width = 0, height = 0;
        std::vector<uint8> expected;
        ASSERT_TRUE(LibjpegRGB(bytes, width, height, expected)) << path;
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, f, &why)) << path << ": " << why;
        ASSERT_EQ(uint32(f.info.width), width);
        ASSERT_EQ(uint32(f.info.height), height);
        int64 differing = 0;
        for (uint32 y = 0; y < height; ++y)
            for (uint32 x = 0; x < width; ++x) {
                const ARGB got = f.Colour(int32(x), int32(y));
                const uint8* want = expected.data() + (size_t(y) * width + x) * 3;
                differing += got.a != 255 || got.r != want[0] || got.g != want[1] || got.b != want[2];
            }
        EXPECT_EQ(differing, 0) << path;
    }
    std::printf("JPEG files compared with libjpeg: %zu\n", paths.size());
}

TEST(DravoOutsidePicturesTest, GifFilesDecodeAsGiflibDecodesThem) {
    const std::vector<std::string> paths = FilesUnder("/usr/share", {".gif"});
    if (paths.empty())
        GTEST_SKIP() << "no GIF files under /usr/share";
    int compared = 0;
    for (const std::string& path : paths) {
        const std::vector<uint8> bytes = ReadAll(path);
        std::pair<const std::vector<uint8>*, size_t> reader{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, &ReadFromVector, &error);
        ASSERT_NE(gif, nullptr) << path;
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << path;
        ASSERT_GT(gif->ImageCount, 0) << path;
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatGIF, bytes, f, &why)) << path << ": " << why;
        // The first image's own pixels: every one that is not transparent shows its colour.
        const SavedImage& image = gif->SavedImages[0];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &control);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        // Images are moved inside the logical screen.
        const int left = std::min(d.Left, gif->SWidth - d.Width);
        const int top = std::min(d.Top, gif->SHeight - d.Height);
        std::string difference;
        for (int y = 0; y < d.Height && difference.empty(); ++y)
            for (int x = 0; x < d.Width && difference.empty(); ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor)
                    continue;
                const GifColorType c = map->Colors[index];
                const ARGB got = f.Colour(left + x, top + y);
                if (got.a != 255 || got.r != c.Red || got.g != c.Green || got.b != c.Blue)
                    difference = std::to_string(x) + ", " + std::to_string(y) + ": " + dravotest::Describe(got);
            }
        EXPECT_EQ(difference, "") << path;
        DGifCloseFile(gif, &error);
        ++compared;
    }
    std::printf("GIF files compared with giflib: %d\n", compared);
}

TEST(DravoOutsidePicturesTest, BmpFilesDecode) {
    const std::vector<std::string> paths = FilesUnder("/usr/share", {".bmp"});
    if (paths.empty())
        GTEST_SKIP() << "no BMP files under /usr/share";
    for (const std::string& path : paths) {
        Frame f;
        std::string why;
        EXPECT_TRUE(dravotest::Decode(kDravoFormatBMP, ReadAll(path), f, &why)) << path << ": " << why;
        EXPECT_GT(f.info.width, 0) << path;
    }
}

} // namespace
