#include "region/model/vx9_region_tiles.h"

#include <cstdio>

namespace {

uint32 BmpRead16(const uint8* p) {
    return uint32(p[0]) | (uint32(p[1]) << 8);
}
uint32 BmpRead32(const uint8* p) {
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}
void BmpPut16(std::vector<uint8>& out, uint32 v) {
    out.push_back(uint8(v));
    out.push_back(uint8(v >> 8));
}
void BmpPut32(std::vector<uint8>& out, uint32 v) {
    BmpPut16(out, v & 0xFFFF);
    BmpPut16(out, v >> 16);
}

int32 TileSizeOfColour(uint32 rgb) {
    switch (rgb) {
    case 0xFF0000:
        return 1;
    case 0x00FF00:
        return 2;
    case 0x0000FF:
        return 4;
    default:
        return 0;
    }
}

std::string ColourText(uint32 rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xFFFFFF));
    return text;
}

std::string PixelAt(uint32 x, uint32 z) {
    return "(" + std::to_string(x) + ", " + std::to_string(z) + ")";
}

} // namespace

uint32 VX9TileColour(int32 size) {
    return size == 1 ? 0xFF0000u : size == 2 ? 0x00FF00u : size == 4 ? 0x0000FFu : 0u;
}

bool VX9ReadConfigBitmap(const uint8* data, size_t size, uint32& width, uint32& height,
                         std::vector<uint32>& pixels, std::string& error) {
    if (data == nullptr || size < 54 || data[0] != 'B' || data[1] != 'M') {
        error = "config.bmp is no Windows bitmap";
        return false;
    }
    if (size > kVX9MaxConfigBitmapBytes) {
        error = "config.bmp is larger than " + std::to_string(kVX9MaxConfigBitmapBytes) + " bytes";
        return false;
    }
    const uint32 offset = BmpRead32(data + 10);
    const uint32 header = BmpRead32(data + 14);
    if (header < 40 || uint64(14) + header > size) {
        error = "config.bmp has a header of a form it does not read";
        return false;
    }
    const int32 w = int32(BmpRead32(data + 18));
    const int32 h = int32(BmpRead32(data + 22));
    const uint32 planes = BmpRead16(data + 26);
    const uint32 bits = BmpRead16(data + 28);
    const uint32 compression = BmpRead32(data + 30);
    // Bit fields (3) are allowed for 32-bit pictures only in the usual layout, which is read as is.
    if (planes != 1 || (bits != 24 && bits != 32) ||
        !(compression == 0 || (compression == 3 && bits == 32))) {
        error = "config.bmp must be an uncompressed 24- or 32-bit bitmap";
        return false;
    }
    if (w <= 0 || h == 0 || h == INT32_MIN) {
        error = "config.bmp has no pixels";
        return false;
    }
    const bool topDown = h < 0;
    const uint32 rows = uint32(topDown ? -h : h);
    const uint32 columns = uint32(w);
    if (columns > kVX9MaxRegionSide || rows > kVX9MaxRegionSide) {
        error = "config.bmp is " + std::to_string(columns) + " x " + std::to_string(rows) +
                " pixels, more than a region of " + std::to_string(kVX9MaxRegionSide) + " x " +
                std::to_string(kVX9MaxRegionSide) + " tiles";
        return false;
    }
    const uint32 bytesPerPixel = bits / 8;
    const uint64 stride = (uint64(columns) * bytesPerPixel + 3) & ~uint64(3);
    if (offset < 14 + header || uint64(offset) + stride * rows > size) {
        error = "config.bmp is cut short";
        return false;
    }
    pixels.assign(size_t(columns) * rows, 0);
    for (uint32 row = 0; row < rows; ++row) {
        const uint8* line = data + offset + stride * (topDown ? row : rows - 1 - row);
        for (uint32 x = 0; x < columns; ++x) {
            const uint8* p = line + size_t(x) * bytesPerPixel;
            pixels[size_t(row) * columns + x] = (uint32(p[2]) << 16) | (uint32(p[1]) << 8) | p[0];
        }
    }
    width = columns;
    height = rows;
    return true;
}

bool VX9FindRegionTiles(uint32 width, uint32 height, const std::vector<uint32>& pixels, sVX9RegionMap& map,
                        std::string& error) {
    if (pixels.size() != size_t(width) * height) {
        error = "the region's picture does not match its size";
        return false;
    }
    std::vector<bool> claimed(pixels.size(), false);
    sVX9RegionMap found;
    found.width = width;
    found.height = height;
    for (uint32 z = 0; z < height; ++z) {
        for (uint32 x = 0; x < width; ++x) {
            const size_t at = size_t(z) * width + x;
            const uint32 rgb = pixels[at];
            if (claimed[at] || rgb == 0)
                continue;
            const int32 side = TileSizeOfColour(rgb);
            if (side == 0) {
                error = "config.bmp: the pixel at " + PixelAt(x, z) + " is " + ColourText(rgb) +
                        ", which is no city size (red 1, green 2, blue 4, black none)";
                return false;
            }
            if (x + uint32(side) > width || z + uint32(side) > height) {
                error = "config.bmp: the city of " + std::to_string(side) + " tiles a side at " +
                        PixelAt(x, z) + " runs past the picture's edge";
                return false;
            }
            for (uint32 dz = 0; dz < uint32(side); ++dz) {
                for (uint32 dx = 0; dx < uint32(side); ++dx) {
                    const size_t cell = size_t(z + dz) * width + x + dx;
                    if (claimed[cell] || pixels[cell] != rgb) {
                        error = "config.bmp: the city of " + std::to_string(side) + " tiles a side at " +
                                PixelAt(x, z) + " is cut at " + PixelAt(x + dx, z + dz);
                        return false;
                    }
                    claimed[cell] = true;
                }
            }
            found.tiles.push_back({int32(x), int32(z), side});
        }
    }
    map = std::move(found);
    return true;
}

bool VX9ReadRegionMap(const uint8* data, size_t size, sVX9RegionMap& map, std::string& error) {
    uint32 width = 0, height = 0;
    std::vector<uint32> pixels;
    return VX9ReadConfigBitmap(data, size, width, height, pixels, error) &&
           VX9FindRegionTiles(width, height, pixels, map, error);
}

std::vector<uint8> VX9RegionMapBitmap(const sVX9RegionMap& map) {
    const uint32 stride = (map.width * 3 + 3) & ~3u;
    const uint32 pixelBytes = stride * map.height;
    std::vector<uint8> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    BmpPut32(out, 54 + pixelBytes);
    BmpPut32(out, 0);
    BmpPut32(out, 54);
    BmpPut32(out, 40);
    BmpPut32(out, map.width);
    BmpPut32(out, map.height);
    BmpPut16(out, 1);
    BmpPut16(out, 24);
    BmpPut32(out, 0);
    BmpPut32(out, pixelBytes);
    BmpPut32(out, 2835);
    BmpPut32(out, 2835);
    BmpPut32(out, 0);
    BmpPut32(out, 0);
    std::vector<uint32> pixels(size_t(map.width) * map.height, 0);
    for (const sVX9RegionTile& tile : map.tiles)
        for (int32 dz = 0; dz < tile.size; ++dz)
            for (int32 dx = 0; dx < tile.size; ++dx) {
                const int64 x = int64(tile.x) + dx, z = int64(tile.z) + dz;
                if (x >= 0 && z >= 0 && x < map.width && z < map.height)
                    pixels[size_t(z) * map.width + size_t(x)] = VX9TileColour(tile.size);
            }
    for (uint32 row = map.height; row-- > 0;) {
        for (uint32 x = 0; x < map.width; ++x) {
            const uint32 rgb = pixels[size_t(row) * map.width + x];
            out.push_back(uint8(rgb));
            out.push_back(uint8(rgb >> 8));
            out.push_back(uint8(rgb >> 16));
        }
        for (uint32 pad = map.width * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}
