// Pictures made by other programs: the PNG, JPEG and GIF files that Debian packages installed on
// this machine keep under /usr/share decode through the library to the same pixels as libpng,
// libjpeg and giflib give when they decode the file directly. A machine without such files skips.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "imagelib/dravo_test_support.h"
#include "imagelib/formats/reference_decoders.h"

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
        dravoreference::PngPicture picture;
        const bool direct = dravoreference::LibpngDecode(bytes, picture);
        const uint32 width = picture.width, height = picture.height;
        const std::vector<uint8>& expected = picture.argb;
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
        dravoreference::JpegPicture picture;
        ASSERT_TRUE(dravoreference::LibjpegDecode(bytes, picture)) << path;
        const uint32 width = picture.width, height = picture.height;
        const int components = picture.components;
        Frame f;
        std::string why;
        ASSERT_TRUE(dravotest::Decode(kDravoFormatJPEG, bytes, f, &why)) << path << ": " << why;
        ASSERT_EQ(uint32(f.info.width), width);
        ASSERT_EQ(uint32(f.info.height), height);
        int64 differing = 0;
        for (uint32 y = 0; y < height; ++y)
            for (uint32 x = 0; x < width; ++x) {
                const ARGB got = f.Colour(int32(x), int32(y));
                // Grey as three equal samples.
                const uint8* want = picture.samples.data() + (size_t(y) * width + x) * components;
                const int g = components == 1 ? 0 : 1, b = components == 1 ? 0 : 2;
                differing += got.a != 255 || got.r != want[0] || got.g != want[g] || got.b != want[b];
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
        dravoreference::GifReader reader{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, &dravoreference::GifReadFromVector, &error);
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
