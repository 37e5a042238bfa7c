#include "gdriver/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool DecodePNGWords(const std::vector<uint8>& bytes, uint32& width, uint32& height,
                    std::vector<uint32>& pixels) {
    struct Source {
        const std::vector<uint8>* bytes;
        size_t at;
    } source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
            auto* s = static_cast<Source*>(png_get_io_ptr(p));
            if (s->at + n > s->bytes->size())
                png_error(p, "cut short");
            std::memcpy(out, s->bytes->data() + s->at, n);
            s->at += n;
        });
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
        std::vector<uint8> row(png_get_rowbytes(png, info));
        pixels.assign(size_t(width) * height, 0);
        for (uint32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (uint32 x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = uint32(row[4 * x + 3]) << 24 | uint32(row[4 * x]) << 16 |
                                                uint32(row[4 * x + 1]) << 8 | row[4 * x + 2];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool ReadOpaquePNG(const std::string& path, uint32& width, uint32& height, std::vector<uint32>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<uint8> bytes;
    uint8 chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    if (!DecodePNGWords(bytes, width, height, pixels))
        return false;
    for (uint32& p : pixels)
        p |= 0xFF000000u;
    return true;
}

bool WriteOpaquePNG(const std::string& path, uint32 width, uint32 height, const std::vector<uint32>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8> row(size_t(width) * 3);
        for (uint32 y = 0; y < height; ++y) {
            for (uint32 x = 0; x < width; ++x) {
                const uint32 p = pixels[size_t(y) * width + x];
                row[3 * x] = uint8(p >> 16);
                row[3 * x + 1] = uint8(p >> 8);
                row[3 * x + 2] = uint8(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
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
