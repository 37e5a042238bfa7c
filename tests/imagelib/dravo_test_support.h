// Shared helpers of the image library's tests: frames in memory, decoding and encoding a byte
// string through one row of the format table, and small pictures to put through them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/memory_file.h"

namespace dravotest {

// A frame description with the pixels that go with it.
struct Frame {
    GINFO info{};
    std::vector<uint8> pixels;
    int32 rowBytes = 0;

    const ARGB& At(int32 x, int32 y) const {
        return reinterpret_cast<const ARGB*>(pixels.data() + size_t(y) * size_t(rowBytes))[x];
    }
    uint8 Index(int32 x, int32 y) const { return pixels[size_t(y) * size_t(rowBytes) + size_t(x)]; }
    // The pixel as ARGB: a 32-bit pixel, or an index looked up in the palette.
    ARGB Colour(int32 x, int32 y) const {
        return info.bitsPerPixel == 32 ? At(x, y) : info.palette[Index(x, y)];
    }
};

inline bool SameARGB(const ARGB& a, const ARGB& b) {
    return a.a == b.a && a.r == b.r && a.g == b.g && a.b == b.b;
}

inline std::string Describe(const ARGB& p) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", p.a, p.r, p.g, p.b);
    return text;
}

// A frame description of the given kind with everything else zero, as a writer's caller makes one.
inline GINFO MakeInfo(int32 width, int32 height, int32 bits, int32 alphaBits = 0) {
    GINFO info{};
    info.size = kDravoInfoSize;
    info.version = kDravoFactoryVersion;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bits;
    info.storedBits = bits == 8 ? 8 : 32;
    info.alphaBits = alphaBits;
    info.redBits = info.greenBits = info.blueBits = 8;
    info.quality = 100;
    return info;
}

// A 32-bit picture with varied colours (and alpha when asked), rows without padding.
inline Frame Pattern32(int32 width, int32 height, bool alpha, uint32 seed = 1) {
    Frame f;
    f.info = MakeInfo(width, height, 32, alpha ? 8 : 0);
    f.rowBytes = width * 4;
    f.pixels.resize(size_t(f.rowBytes) * height);
    uint32 s = seed;
    for (int32 y = 0; y < height; ++y)
        for (int32 x = 0; x < width; ++x) {
            s = s * 1103515245u + 12345u;
            auto* p = reinterpret_cast<ARGB*>(f.pixels.data() + size_t(y) * f.rowBytes) + x;
            *p = ARGB{uint8(alpha ? (s >> 24) : 255), uint8(x * 7 + y), uint8(y * 5 + (s >> 16)),
                      uint8((x ^ y) * 3)};
        }
    return f;
}

// An 8-bit picture over a palette of `count` colours, with runs and noise mixed so that run-length
// coders meet both.
inline Frame Pattern8(int32 width, int32 height, int32 count, bool alpha = false) {
    Frame f;
    f.info = MakeInfo(width, height, 8, alpha ? 8 : 0);
    f.info.paletteCount = count;
    for (int32 i = 0; i < count; ++i)
        f.info.palette[i] = ARGB{uint8(alpha ? (i * 37) & 0xFF : 255), uint8(i * 13), uint8(255 - i), uint8(i * 91)};
    f.rowBytes = width;
    f.pixels.resize(size_t(width) * height);
    uint32 s = 7;
    for (int32 y = 0; y < height; ++y)
        for (int32 x = 0; x < width; ++x) {
            s = s * 1103515245u + 12345u;
            const bool run = ((x / 9) + y) % 3 == 0;
            f.pixels[size_t(y) * width + x] = uint8((run ? (y % count) : (s >> 16)) % count);
        }
    return f;
}

// Decodes frame `frame` of the bytes with row `format`. False (with the library's reason in `why`)
// when any step fails.
inline bool Decode(int32 format, const std::vector<uint8>& bytes, Frame& out, std::string* why = nullptr,
                   int32 frame = 0) {
    cMemoryFile file(bytes, cIKWFile::kAccessRead);
    DRAVO_setmodule(format);
    GINSTANCE* instance = nullptr;
    bool ok = DRAVO_open(&instance, &file, nullptr, 1) > 0;
    GINFO* info = ok ? DRAVO_info(instance, frame) : nullptr;
    ok = info != nullptr;
    if (ok) {
        out.info = *info;
        gfree(info);
        out.rowBytes = int32(DravoRowBytes(out.info));
        out.pixels.assign(size_t(out.rowBytes) * size_t(out.info.height), 0xCD);
        ok = DRAVO_read(instance, &out.info, out.pixels.data(), out.rowBytes) != 0;
    }
    const std::string reason = DRAVO_lasterror();
    if (instance != nullptr)
        DRAVO_close(instance);
    if (why != nullptr)
        *why = reason;
    return ok;
}

// Encodes frames with row `format`; empty when any step fails.
inline std::vector<uint8> EncodeFrames(int32 format, const std::vector<const Frame*>& frames,
                                       std::string* why = nullptr) {
    cMemoryFile file({}, cIKWFile::kAccessWrite);
    DRAVO_setmodule(format);
    GINSTANCE* instance = nullptr;
    bool ok = DRAVO_wopen(&instance, &file, nullptr, int32(frames.size())) != 0;
    for (const Frame* f : frames)
        ok = ok && DRAVO_write(instance, &f->info, f->pixels.data(), f->rowBytes) != 0;
    const std::string reason = DRAVO_lasterror();
    ok = (instance != nullptr && DRAVO_wclose(instance) != 0) && ok;
    if (why != nullptr)
        *why = reason.empty() ? DRAVO_lasterror() : reason;
    return ok ? file.Bytes() : std::vector<uint8>{};
}

inline std::vector<uint8> Encode(int32 format, const Frame& frame, std::string* why = nullptr) {
    return EncodeFrames(format, {&frame}, why);
}

// The first (x, y) whose colours differ, as text; "" when the frames show the same picture.
inline std::string FirstDifference(const Frame& a, const Frame& b, bool compareAlpha = true) {
    if (a.info.width != b.info.width || a.info.height != b.info.height)
        return "sizes differ";
    for (int32 y = 0; y < a.info.height; ++y)
        for (int32 x = 0; x < a.info.width; ++x) {
            ARGB p = a.Colour(x, y), q = b.Colour(x, y);
            if (!compareAlpha)
                p.a = q.a = 0;
            if (!SameARGB(p, q))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + Describe(p) + " vs " + Describe(q);
        }
    return "";
}

// Little-endian helpers for building files by hand.
inline void Put16(std::vector<uint8>& v, uint32 x) {
    v.push_back(uint8(x));
    v.push_back(uint8(x >> 8));
}
inline void Put32(std::vector<uint8>& v, uint32 x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

} // namespace dravotest
