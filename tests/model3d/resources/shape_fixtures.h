// Shape records for the texture reader's tests, laid out byte by byte: entries of any code, size and
// mip count with zero-filled or given pixels, and an attached palette block.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ground/types.h"

namespace model3dtest {

struct ShapeEntry {
    uint8 code = 0x7D;
    int16 width = 4;
    int16 height = 4;
    uint32 mips = 0;
    uint32 pixelBytes = 64;      // bytes after the entry header, before any palette
    uint16 offsetWord = 0;       // the word at entry offset 12
    int paletteColours = -1;     // a palette block of this width (height 1) after the pixels; -1: none
    std::vector<uint8> pixels{}; // the first bytes of the pixels
};

inline std::vector<uint8> ShapeRecord(const std::vector<ShapeEntry>& entries) {
    std::vector<uint8> r(16 + entries.size() * 8, 0);
    std::memcpy(r.data(), "SHPI", 4);
    std::memcpy(r.data() + 12, "G264", 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ShapeEntry& e = entries[i];
        const size_t at = r.size();
        std::memcpy(r.data() + 16 + i * 8, "ent0", 4);
        r[16 + i * 8 + 3] = static_cast<uint8>('0' + i);
        store_le32(r.data() + 16 + i * 8 + 4, static_cast<uint32>(at));
        r.resize(at + 16 + e.pixelBytes, 0);
        uint8* h = r.data() + at;
        const uint32 next = e.paletteColours >= 0 ? 16 + e.pixelBytes : 0;
        store_le32(h, e.code | (next << 8));
        store_le16(h + 4, static_cast<uint16>(e.width));
        store_le16(h + 6, static_cast<uint16>(e.height));
        store_le16(h + 12, e.offsetWord);
        store_le16(h + 14, static_cast<uint16>(e.mips << 12));
        if (!e.pixels.empty())
            std::memcpy(h + 16, e.pixels.data(), e.pixels.size());
        if (e.paletteColours >= 0) {
            const size_t p = r.size();
            r.resize(p + 16 + size_t(e.paletteColours) * 4, 0);
            store_le32(r.data() + p, 0x2A);
            store_le16(r.data() + p + 4, static_cast<uint16>(e.paletteColours));
            store_le16(r.data() + p + 6, 1);
        }
    }
    store_le32(r.data() + 4, static_cast<uint32>(r.size()));
    store_le32(r.data() + 8, static_cast<uint32>(entries.size()));
    return r;
}

} // namespace model3dtest
