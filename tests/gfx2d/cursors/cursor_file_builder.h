// Windows cursor and icon files built byte by byte for the cursor tests and the fuzz corpus: one
// 32 x 32 image in 2, 16 or 256 palette colours or 32 bits a pixel, with its mask.
#pragma once

#include <functional>
#include <vector>

#include "ground/types.h"

namespace gfx2dtest {

struct CursorFileSpec {
    uint16 reserved = 0;
    uint16 type = 2; // 1 icon, 2 cursor
    uint16 count = 1;
    uint8 width = 32, height = 32;
    uint8 colors = 2; // the directory's colour count
    uint16 clickX = 3, clickY = 4;
    uint16 bits = 1;
    // Palette entries as 0x00RRGGBB (blue first in the file); as many as the image has colours.
    std::vector<uint32> palette = {0x000000, 0xFFFFFF};
    // The colour index (or 32-bit value) of pixel (x, y), y counted from the top.
    std::function<uint32(uint32, uint32)> pixel = [](uint32 x, uint32 y) { return (x + y) & 1; };
    std::function<bool(uint32, uint32)> masked = [](uint32, uint32) { return false; };
};

inline std::vector<uint8> BuildCursorFile(const CursorFileSpec& s) {
    std::vector<uint8> f;
    const auto u16 = [&](uint32 v) { f.insert(f.end(), {uint8(v), uint8(v >> 8)}); };
    const auto u32 = [&](uint32 v) {
        f.insert(f.end(), {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)});
    };
    u16(s.reserved);
    u16(s.type);
    u16(s.count);
    f.insert(f.end(), {s.width, s.height, s.colors, 0});
    u16(s.clickX);
    u16(s.clickY);
    u32(0);  // image size, not read
    u32(22); // the image follows the directory
    // The 40-byte header: only the bit count matters.
    u32(40);
    u32(32);
    u32(64);
    u16(1);
    u16(s.bits);
    for (int i = 0; i < 6; ++i)
        u32(0);
    for (uint32 c : s.palette)
        u32(c);
    const uint32 colors = uint32(s.palette.size());
    for (int32 y = 31; y >= 0; --y) { // bottom row first
        if (colors == 0) {
            for (uint32 x = 0; x < 32; ++x)
                u32(s.pixel(x, uint32(y)));
            continue;
        }
        const uint32 perByte = colors == 2 ? 8 : colors == 16 ? 2 : 1;
        const uint32 width = 8 / perByte;
        for (uint32 x = 0; x < 32; x += perByte) {
            uint8 byte = 0;
            for (uint32 k = 0; k < perByte; ++k)
                byte =
                    uint8(byte | (s.pixel(x + k, uint32(y)) & ((1u << width) - 1)) << (8 - width * (k + 1)));
            f.push_back(byte);
        }
    }
    for (int32 y = 31; y >= 0; --y)
        for (uint32 x = 0; x < 32; x += 8) {
            uint8 byte = 0;
            for (uint32 k = 0; k < 8; ++k)
                if (s.masked(x + k, uint32(y)))
                    byte = uint8(byte | 0x80 >> k);
            f.push_back(byte);
        }
    return f;
}

} // namespace gfx2dtest
