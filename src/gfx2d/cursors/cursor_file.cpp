#include "gfx2d/cursors/cursor_file.h"

#include "ground/types.h"

namespace gfx2d {

namespace {

uint16 U16(const uint8* p) {
    return uint16(p[0] | p[1] << 8);
}

uint32 U32(const uint8* p) {
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

constexpr size_t kDirectoryEnd = 22; // the header and the first directory entry
constexpr size_t kInfoHeader = 40;
constexpr size_t kMaskRow = 4;

} // namespace

bool ReadCursorFile(const uint8* data, size_t size, tCursorImage& image, std::string& why) {
    if (data == nullptr || size < kDirectoryEnd) {
        why = "the file is shorter than its directory";
        return false;
    }
    if (U16(data) != 0) {
        why = "the first reserved word is not 0";
        return false;
    }
    const uint16 type = U16(data + 2);
    if (type != 1 && type != 2) {
        why = "it is neither an icon nor a cursor file";
        return false;
    }
    if (U16(data + 4) == 0) {
        why = "it holds no image";
        return false;
    }
    if (data[6] != kCursorSide || data[7] != kCursorSide) {
        why = "its image is not 32 x 32 pixels";
        return false;
    }
    const uint8 listedColors = data[8];
    if (listedColors != 0 && listedColors != 2 && listedColors != 8 && listedColors != 16) {
        why = "its colour count is not 0, 2, 8 or 16";
        return false;
    }
    image.isCursor = type == 2;
    image.clickX = image.clickY = 0;
    if (image.isCursor) {
        // A click point outside the picture becomes 0.
        const uint16 x = U16(data + 10), y = U16(data + 12);
        image.clickX = x < kCursorSide ? int16(x) : 0;
        image.clickY = y < kCursorSide ? int16(y) : 0;
    }
    const uint32 offset = U32(data + 18);
    if (offset > size || size - offset < kInfoHeader) {
        why = "its image lies beyond the end of the file";
        return false;
    }
    const uint8* info = data + offset;
    const uint16 bits = U16(info + 14);
    uint32 colors = listedColors;
    if (colors == 0)
        colors = bits < 16 ? 1u << bits : 0;
    if (colors == 8) {
        why = "its image of 8 colours has no defined row layout";
        return false;
    }
    uint32 rowBytes = 0;
    switch (colors) {
    case 2:
        rowBytes = 4;
        break;
    case 16:
        rowBytes = 16;
        break;
    case 256:
        rowBytes = 32;
        break;
    case 0:
        rowBytes = bits == 32 ? 128 : 0;
        break;
    default:
        break;
    }
    // The rows must hold what the bit depth says.
    if (rowBytes == 0 || (colors != 0 && bits != 0 && bits < 16 && (1u << bits) < colors)) {
        why = "its colour count and bit depth do not describe a known image layout";
        return false;
    }
    const size_t palette = colors * 4;
    const size_t needed = kInfoHeader + palette + size_t(rowBytes) * kCursorSide + kMaskRow * kCursorSide;
    if (size - offset < needed) {
        why = "its image is cut short";
        return false;
    }
    const uint8* paletteBytes = info + kInfoHeader;
    const uint8* rows = paletteBytes + palette;
    const uint8* mask = rows + size_t(rowBytes) * kCursorSide;
    const auto paletteColor = [&](uint32 index) {
        const uint8* e = paletteBytes + size_t(index) * 4; // blue, green, red, reserved
        return 0xFF000000u | uint32(e[2]) << 16 | uint32(e[1]) << 8 | e[0];
    };
    for (uint32 fileRow = 0; fileRow < kCursorSide; ++fileRow) {
        const uint32 y = kCursorSide - 1 - fileRow; // bottom row first
        const uint8* row = rows + size_t(fileRow) * rowBytes;
        uint32* out = image.pixels + size_t(y) * kCursorSide;
        for (uint32 x = 0; x < kCursorSide; ++x) {
            switch (colors) {
            case 2:
                out[x] = paletteColor((row[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 16:
                out[x] = paletteColor((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
                break;
            case 256:
                out[x] = paletteColor(row[x]);
                break;
            default:
                out[x] = U32(row + size_t(x) * 4);
                break;
            }
        }
        const uint8* maskRow = mask + size_t(fileRow) * kMaskRow;
        for (uint32 x = 0; x < kCursorSide; ++x)
            if ((maskRow[x / 8] >> (7 - x % 8)) & 1)
                out[x] = kCursorKeyColor;
    }
    why.clear();
    return true;
}

} // namespace gfx2d
