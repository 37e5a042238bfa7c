// A native pixel in memory: 1 to 4 bytes, little-endian, at any alignment (a 24-bit row puts every
// other pixel off a word boundary). The buffers, the colour converter and the draw context seen as
// a buffer all read and write their pixels this way.
#pragma once

#include <cstring>

#include "ground/types.h"

// The pixel of `bytes` bytes at p (any other size reads one byte).
inline uint32 LoadNativePixel(const uint8* p, uint32 bytes) {
    switch (bytes) {
    case 2: {
        uint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16);
    case 4: {
        uint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return *p;
    }
}

// Stores the low `bytes` bytes of v at p (any other size writes one byte).
inline void StoreNativePixel(uint8* p, uint32 bytes, uint32 v) {
    switch (bytes) {
    case 2: {
        const uint16 w = uint16(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 3:
        p[0] = uint8(v);
        p[1] = uint8(v >> 8);
        p[2] = uint8(v >> 16);
        break;
    case 4:
        std::memcpy(p, &v, 4);
        break;
    default:
        *p = uint8(v);
        break;
    }
}
