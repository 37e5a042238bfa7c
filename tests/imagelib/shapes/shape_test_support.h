// Helpers of the shape-file tests: shape files built record by record, frames of shape
// descriptions, and the first bitmap record of a written file.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/dravo_test_support.h"
#include "imagelib/shapes/shape_format.h"

namespace shapetest {

using Bytes = std::vector<uint8>;

// A record: its bytes; the builder links the records of a shape in the order given.
inline Bytes Bitmap(uint8 code, int32 width, int32 height, const Bytes& pixels, uint32 xWord = 0, uint32 yWord = 0) {
    Bytes r(16, 0);
    r[0] = code;
    r[4] = uint8(width), r[5] = uint8(width >> 8), r[6] = uint8(height), r[7] = uint8(height >> 8);
    r[12] = uint8(xWord), r[13] = uint8(xWord >> 8), r[14] = uint8(yWord), r[15] = uint8(yWord >> 8);
    r.insert(r.end(), pixels.begin(), pixels.end());
    return r;
}

inline Bytes Palette(uint8 code, int32 count, const Bytes& entries, int32 first = 0, int32 widthField = -1) {
    Bytes r(16, 0);
    r[0] = code;
    const int32 w = widthField < 0 ? count : widthField;
    r[4] = uint8(w), r[5] = uint8(w >> 8), r[6] = 1, r[8] = uint8(count), r[9] = uint8(count >> 8);
    r[10] = uint8(first), r[11] = uint8(first >> 8);
    r.insert(r.end(), entries.begin(), entries.end());
    return r;
}

inline Bytes Metal(uint32 bits) {
    Bytes r(16, 0);
    r[0] = 0x69;
    r[6] = uint8(bits);
    return r;
}

inline Bytes Name(const std::string& text) {
    Bytes r(4, 0);
    r[0] = 0x70;
    r.insert(r.end(), text.begin(), text.end());
    r.push_back(0);
    return r;
}

struct Shape {
    std::string tag;
    std::vector<Bytes> records;
};

// A shape file: header, directory, then each shape's records linked one after another.
inline Bytes File(const std::vector<Shape>& shapes) {
    Bytes f(16 + 8 * shapes.size(), 0);
    std::memcpy(f.data(), "SHPI", 4);
    std::memcpy(f.data() + 12, "G353", 4);
    f[8] = uint8(shapes.size());
    for (size_t s = 0; s < shapes.size(); ++s) {
        while (f.size() % 16 != 0)
            f.push_back(0);
        const uint32 at = uint32(f.size());
        std::string tag = shapes[s].tag + "    ";
        std::memcpy(f.data() + 16 + 8 * s, tag.data(), 4);
        for (int i = 0; i < 4; ++i)
            f[16 + 8 * s + 4 + i] = uint8(at >> (8 * i));
        for (size_t r = 0; r < shapes[s].records.size(); ++r) {
            Bytes rec = shapes[s].records[r];
            while (r + 1 < shapes[s].records.size() && rec.size() % 16 != 0)
                rec.push_back(0);
            const uint32 next = r + 1 < shapes[s].records.size() ? uint32(rec.size()) : 0;
            rec[1] = uint8(next), rec[2] = uint8(next >> 8), rec[3] = uint8(next >> 16);
            f.insert(f.end(), rec.begin(), rec.end());
        }
    }
    const uint32 size = uint32(f.size());
    for (int i = 0; i < 4; ++i)
        f[4 + i] = uint8(size >> (8 * i));
    return f;
}

// The offset of the record the directory entry `entry` names.
inline uint32 EntryOffset(const Bytes& file, int32 entry) {
    return file[20 + 8 * entry] | file[21 + 8 * entry] << 8 | file[22 + 8 * entry] << 16 | uint32(file[23 + 8 * entry]) << 24;
}

// Opens the bytes with the shape module: the number of frames, 0 when refused.
inline int32 FrameCount(const Bytes& file, std::string* why = nullptr) {
    cMemoryFile stream(file, cIKWFile::kAccessRead);
    DRAVO_setmodule(kDravoFormatFSH);
    GINSTANCE* instance = nullptr;
    const int32 frames = DRAVO_open(&instance, &stream, nullptr, 0);
    if (why != nullptr)
        *why = DRAVO_lasterror();
    if (instance != nullptr)
        DRAVO_close(instance);
    return frames;
}

// The shape description of a frame (the standard part and the shape's own).
inline bool Describe(const Bytes& file, int32 frame, FSHINFO& out) {
    cMemoryFile stream(file, cIKWFile::kAccessRead);
    DRAVO_setmodule(kDravoFormatFSH);
    GINSTANCE* instance = nullptr;
    if (DRAVO_open(&instance, &stream, nullptr, 0) <= 0)
        return false;
    GINFO* info = DRAVO_info(instance, frame);
    if (info != nullptr) {
        std::memcpy(&out, info, sizeof(FSHINFO));
        gfree(info);
    }
    DRAVO_close(instance);
    return info != nullptr;
}

} // namespace shapetest
