#include "gdriver/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};

std::string TestScratch() {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    return tmp ? tmp : "/tmp";
}

} // namespace

bool ReadPNG(const std::string& path, RGBAImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePNG(const std::string& path, const RGBAImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

ImageDifference CompareImages(const RGBAImage& a, const RGBAImage& b, uint32 tolerance) {
    ImageDifference d;
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        d.largest = 255;
        d.pixelsOver = std::max(a.width * a.height, b.width * b.height);
        return d;
    }
    for (size_t p = 0; p + 3 < a.pixels.size(); p += 4) {
        uint32 worst = 0;
        for (size_t c = 0; c < 4; ++c) {
            const uint32 diff = uint32(std::abs(int(a.pixels[p + c]) - int(b.pixels[p + c])));
            worst = std::max(worst, diff);
        }
        d.largest = std::max(d.largest, worst);
        d.pixelsOver += worst > tolerance;
    }
    return d;
}

std::string MatchExpectedPicture(const std::string& name, const RGBAImage& actual, uint32 tolerance) {
    const std::string expectedPath = std::string(VELDRANE_TEST_DATA) + "/" + name + ".png";
    std::string flat = name;
    for (char& c : flat)
        c = c == '/' ? '_' : c;
    const std::string actualPath = TestScratch() + "/" + flat + ".actual.png";
    RGBAImage expected;
    if (!ReadPNG(expectedPath, expected)) {
        WritePNG(actualPath, actual);
        return "no expected picture " + expectedPath + "; the picture drawn is " + actualPath;
    }
    const ImageDifference d = CompareImages(expected, actual, tolerance);
    if (d.pixelsOver == 0) {
        std::filesystem::remove(actualPath);
        return {};
    }
    WritePNG(actualPath, actual);
    return std::to_string(d.pixelsOver) + " pixels differ by more than " + std::to_string(tolerance) +
           " (at most " + std::to_string(d.largest) + ") from " + expectedPath + "; the picture drawn is " + actualPath;
}
