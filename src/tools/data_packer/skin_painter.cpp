#include "tools/data_packer/skin_painter.h"

#include <algorithm>
#include <png.h>
#include <sstream>

#include "tools/data_packer/source_text.h"

namespace {

class cSkinCanvas {
public:
    explicit cSkinCanvas(tVXSkinBitmap& b) : mB(b) {}
    void Put(int64 x, int64 y, uint32 c) {
        if (x >= 0 && y >= 0 && x < mB.width && y < mB.height)
            mB.pixels[size_t(y) * mB.width + size_t(x)] = c;
    }
    void Fill(int64 x, int64 y, int64 w, int64 h, uint32 c) {
        for (int64 j = y; j < y + h; ++j)
            for (int64 i = x; i < x + w; ++i)
                Put(i, j, c);
    }

private:
    tVXSkinBitmap& mB;
};

uint32 Blend(uint32 a, uint32 b, int64 at, int64 of) {
    if (of <= 0)
        return a;
    uint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64 ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        out |= uint32((ca * (of - at) + cb * at + of / 2) / of) << shift;
    }
    return out;
}

} // namespace

void VXPaintSkin(const std::filesystem::path& file, const std::string& name,
                 std::vector<tVXSkinBitmap>& bitmaps, std::vector<tVXPackError>& errors) {
    std::vector<tVXSourceLine> lines;
    if (!VXReadDescription(file.string(), name, lines, errors))
        return;
    tVXSkinBitmap* current = nullptr;
    for (const tVXSourceLine& line : lines) {
        std::istringstream in(line.text);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        auto fail = [&](const std::string& why) { errors.push_back({name, line.number, why}); };
        const std::string& verb = words[0];
        // Numbers of the drawing words: x, y, w, h.
        auto numbers = [&](size_t from, size_t count, std::vector<int64>& out) {
            for (size_t i = from; i < from + count; ++i) {
                uint32 v = 0;
                if (i >= words.size() || !VXParseNumber(words[i], v) || v > 4 * kVXSkinMaxSide)
                    return false;
                out.push_back(int64(v));
            }
            return true;
        };
        if (verb == "bitmap") {
            uint32 instance = 0, w = 0, h = 0, group = kVXSkinImageGroup;
            if ((words.size() != 5 && words.size() != 6) || !VXParseNumber(words[2], instance) ||
                !VXParseNumber(words[3], w) || !VXParseNumber(words[4], h) ||
                (words.size() == 6 && !VXParseNumber(words[5], group)) || w == 0 || h == 0 ||
                w > kVXSkinMaxSide || h > kVXSkinMaxSide) {
                fail("expected: bitmap <name> <instance> <width> <height> [<group>], sides 1 to 1024");
                current = nullptr;
                continue;
            }
            bool taken = false;
            for (const tVXSkinBitmap& b : bitmaps)
                taken |= b.instance == instance && b.group == group;
            if (taken) {
                fail("another bitmap has the same instance");
                current = nullptr;
                continue;
            }
            bitmaps.push_back({words[1], instance, w, h, std::vector<uint32>(size_t(w) * h, 0), group});
            current = &bitmaps.back();
            continue;
        }
        if (current == nullptr) {
            fail("drawing before a bitmap line");
            continue;
        }
        cSkinCanvas canvas(*current);
        std::vector<int64> r;
        uint32 c1 = 0, c2 = 0, c3 = 0;
        if ((verb == "fill" || verb == "bar" || verb == "outline" || verb == "cross") && words.size() == 6 &&
            numbers(1, 4, r) && VXParseColour(words[5], c1)) {
            if (verb == "outline") {
                canvas.Fill(r[0], r[1], r[2], 1, c1);
                canvas.Fill(r[0], r[1] + r[3] - 1, r[2], 1, c1);
                canvas.Fill(r[0], r[1], 1, r[3], c1);
                canvas.Fill(r[0] + r[2] - 1, r[1], 1, r[3], c1);
            } else if (verb == "cross") {
                for (int64 i = 0; i < std::min(r[2], r[3]); ++i) {
                    for (int64 t = 0; t < 2; ++t) {
                        canvas.Put(r[0] + i + t, r[1] + i, c1);
                        canvas.Put(r[0] + r[2] - 1 - i - t, r[1] + i, c1);
                    }
                }
            } else {
                canvas.Fill(r[0], r[1], r[2], r[3], c1);
            }
        } else if (verb == "gradient" && words.size() == 7 && numbers(1, 4, r) && VXParseColour(words[5], c1) &&
                   VXParseColour(words[6], c2)) {
            for (int64 j = 0; j < r[3]; ++j)
                canvas.Fill(r[0], r[1] + j, r[2], 1, Blend(c1, c2, j, std::max<int64>(r[3] - 1, 1)));
        } else if (verb == "bevel" && words.size() == 8 && numbers(1, 4, r) && VXParseColour(words[5], c1) &&
                   VXParseColour(words[6], c2) && VXParseColour(words[7], c3)) {
            canvas.Fill(r[0], r[1], r[2], r[3], c1);
            canvas.Fill(r[0], r[1], r[2], 1, c2);
            canvas.Fill(r[0], r[1], 1, r[3], c2);
            canvas.Fill(r[0], r[1] + r[3] - 1, r[2], 1, c3);
            canvas.Fill(r[0] + r[2] - 1, r[1], 1, r[3], c3);
        } else if (verb == "arrow" && words.size() == 7 && numbers(1, 4, r) && VXParseColour(words[6], c1) &&
                   (words[5] == "up" || words[5] == "down" || words[5] == "left" || words[5] == "right")) {
            // A triangle half the box's smaller side tall, centred.
            const int64 size = std::min(r[2], r[3]) / 2;
            const int64 cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2;
            for (int64 k = 0; k < size; ++k) {
                const int64 half = k; // row k of the triangle is 2k + 1 wide
                const int64 along = k - size / 2;
                if (words[5] == "up")
                    canvas.Fill(cx - half, cy + along, 2 * half + 1, 1, c1);
                else if (words[5] == "down")
                    canvas.Fill(cx - half, cy - along, 2 * half + 1, 1, c1);
                else if (words[5] == "left")
                    canvas.Fill(cx + along, cy - half, 1, 2 * half + 1, c1);
                else
                    canvas.Fill(cx - along, cy - half, 1, 2 * half + 1, c1);
            }
        } else if (verb == "disc" && words.size() == 6 && numbers(1, 4, r) && VXParseColour(words[5], c1)) {
            // Pixels whose centres lie inside the ellipse inscribed in the box.
            for (int64 j = 0; j < r[3]; ++j)
                for (int64 i = 0; i < r[2]; ++i) {
                    const int64 dx = 2 * i + 1 - r[2], dy = 2 * j + 1 - r[3];
                    if (dx * dx * r[3] * r[3] + dy * dy * r[2] * r[2] <= r[2] * r[2] * r[3] * r[3])
                        canvas.Put(r[0] + i, r[1] + j, c1);
                }
        } else if (verb == "dots" && words.size() == 7 && numbers(1, 5, r) && VXParseColour(words[6], c1) &&
                   r[4] > 0) {
            for (int64 j = 0; j < r[3]; j += r[4])
                for (int64 i = (j / r[4]) % 2 == 0 ? 0 : r[4] / 2; i < r[2]; i += r[4])
                    canvas.Put(r[0] + i, r[1] + j, c1);
        } else if (verb == "hotspot" && words.size() == 3 && numbers(1, 2, r)) {
            if (r[0] >= current->width || r[1] >= current->height) {
                fail("the hot spot lies outside the bitmap");
                continue;
            }
            current->hotX = int32(r[0]);
            current->hotY = int32(r[1]);
        } else {
            fail("not a drawing word with its numbers and colours: " + verb);
        }
    }
}

bool VXEncodeSkinPng(const tVXSkinBitmap& bitmap, std::vector<uint8>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    std::vector<uint8> row(size_t(bitmap.width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, bitmap.width, bitmap.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32 y = 0; y < bitmap.height; ++y) {
        for (uint32 x = 0; x < bitmap.width; ++x) {
            const uint32 p = bitmap.pixels[size_t(y) * bitmap.width + x];
            row[4 * x] = uint8(p >> 16);
            row[4 * x + 1] = uint8(p >> 8);
            row[4 * x + 2] = uint8(p);
            row[4 * x + 3] = uint8(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
