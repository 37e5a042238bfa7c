#include "imagelib/formats/dravo_bmp.h"

#include <cstring>
#include <vector>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/core/dravo_stream_reader.h"

namespace dravo_bmp {

constexpr char kModule[] = "BMP";
constexpr int32 kFileHeaderSize = 14;
constexpr uint32 kLargestInfoHeader = 124;
constexpr uint32 kCompressionNone = 0;
constexpr uint32 kCompressionRLE8 = 1;
constexpr uint32 kCompressionRLE4 = 2;
constexpr uint32 kCompressionBitFields = 3;
constexpr uint32 kCompressionRLE24 = 4; // OS/2 2.x, 24 bits per pixel only
constexpr uint32 kCompressionAlphaBitFields = 6;
constexpr double kInchesPerMetre = 39.37008;

const tDravoModuleFacts kFacts = {{'.', 'B', 'M', 'P'},
                                  0xD7C90000,
                                  0,
                                  100,
                                  {"BINA", ".BMP"},
                                  {".bmp"},
                                  "1.25",
                                  "BMP",
                                  "BMP",
                                  "Windows BMP",
                                  {0, 0, 0, 0}};

// What info and read need of a file's headers, checked against the limits.
struct Header {
    uint32 headerSize = 0;
    uint32 variant = kDravoBMPVariantPlain;
    int32 width = 0;
    int32 height = 0; // always positive; topDown says how rows are stored
    bool topDown = false;
    uint32 bitCount = 0;
    uint32 compression = kCompressionNone;
    uint32 colorsUsed = 0;
    int32 xPixelsPerMetre = 0;
    uint32 masks[4] = {}; // alpha, red, green, blue; used for 16- and 32-bit pixels
    int64 paletteOffset = 0;
    int32 paletteEntryBytes = 4;
    int32 paletteCount = 0; // entries read into the frame (at most 256)
    int64 dataOffset = 0;

    bool RunLength() const {
        return compression == kCompressionRLE8 || compression == kCompressionRLE4 ||
               compression == kCompressionRLE24;
    }
    bool Paletted() const { return bitCount <= 8; }
};

// Bit-field masks that place every channel somewhere of its own: each one run of bits, none over
// another, the colours within the pixel (an alpha mask past a 16-bit pixel is taken as far as it
// lies within it), and at least one colour.
bool CheckMasks(Header& h) {
    const uint32 outside = h.bitCount == 16 ? 0xFFFF0000u : 0;
    for (int c = 1; c < 4; ++c)
        if ((h.masks[c] & outside) != 0)
            return DravoFail(kModule, "a colour mask reaches past the pixel's 16 bits", int32(h.bitCount)) != 0;
    uint32 taken = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32 m = h.masks[c] & ~(c == 0 ? outside : 0);
        if (m == 0)
            continue;
        uint32 run = m;
        while ((run & 1) == 0)
            run >>= 1;
        if ((run & (run + 1)) != 0)
            return DravoFail(kModule, "a bit-field mask is not one run of bits") != 0;
        if ((taken & m) != 0)
            return DravoFail(kModule, "the bit-field masks overlap") != 0;
        taken |= m;
    }
    if ((h.masks[1] | h.masks[2] | h.masks[3]) == 0)
        return DravoFail(kModule, "the bit-field masks give no colour") != 0;
    return true;
}

bool ReadHeader(GSTREAM stream, Header& h) {
    uint8 file[kFileHeaderSize + 4];
    if (!gseek(stream, 0) || !greadall(stream, file, sizeof file))
        return DravoFail(kModule, "the file is shorter than its headers") != 0;
    if (file[0] != 'B' || file[1] != 'M')
        return DravoFail(kModule, "not a bitmap: the file does not start with \"BM\"") != 0;
    h.headerSize = ggeti(file + 14, 4);
    if (h.headerSize < 12 || (h.headerSize > 12 && h.headerSize < 16) || h.headerSize > kLargestInfoHeader)
        return DravoFail(kModule, "unknown info header size", h.headerSize) != 0;
    uint8 info[kLargestInfoHeader] = {};
    gputi(info, h.headerSize, 4);
    if (!greadall(stream, info + 4, h.headerSize - 4))
        return DravoFail(kModule, "the file is shorter than its info header") != 0;
    uint32 masksAfterHeader = 0;
    if (h.headerSize == 12) {
        h.variant = kDravoBMPVariantOS2;
        h.width = int32(ggeti(info + 4, 2));
        h.height = int32(ggeti(info + 6, 2));
        h.bitCount = ggeti(info + 10, 2);
        h.paletteEntryBytes = 3;
    } else {
        h.width = int32(ggeti(info + 4, 4));
        const int32 height = int32(ggeti(info + 8, 4));
        if (height == INT32_MIN)
            return DravoFail(kModule, "the height is out of range") != 0;
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bitCount = ggeti(info + 14, 2);
        h.compression = ggeti(info + 16, 4);
        h.xPixelsPerMetre = int32(ggeti(info + 24, 4));
        h.colorsUsed = ggeti(info + 32, 4);
        const bool fields = h.compression == kCompressionBitFields || h.compression == kCompressionAlphaBitFields;
        if (fields) {
            if (h.headerSize >= 52) {
                h.masks[1] = ggeti(info + 40, 4);
                h.masks[2] = ggeti(info + 44, 4);
                h.masks[3] = ggeti(info + 48, 4);
                if (h.headerSize >= 56)
                    h.masks[0] = ggeti(info + 52, 4);
            } else {
                // The masks follow a shorter header: red, green, blue, and alpha for the alpha form.
                masksAfterHeader = h.compression == kCompressionAlphaBitFields ? 16 : 12;
                uint8 extra[16] = {};
                if (!greadall(stream, extra, masksAfterHeader))
                    return DravoFail(kModule, "the file is shorter than its colour masks") != 0;
                h.masks[1] = ggeti(extra, 4);
                h.masks[2] = ggeti(extra + 4, 4);
                h.masks[3] = ggeti(extra + 8, 4);
                h.masks[0] = ggeti(extra + 12, 4);
            }
        }
        // Plain 32-bit pixels of a V3, V4 or V5 header (56, 108 or 124 bytes) may say through the
        // header's alpha mask that their fourth byte is alpha; the colours stay where plain pixels
        // have them. (The 64-byte OS/2 header has other fields there.)
        if (!fields && h.bitCount == 32 && (h.headerSize == 56 || h.headerSize >= 108) &&
            ggeti(info + 52, 4) == 0xFF000000)
            h.masks[0] = 0xFF000000;
        if (h.headerSize >= 108)
            h.variant = kDravoBMPVariantV4;
        else if (fields)
            h.variant = kDravoBMPVariantMasks;
    }
    if (h.bitCount == 0)
        h.bitCount = 8;
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return DravoFail(kModule, "unsupported bits per pixel", h.bitCount) != 0;
    }
    switch (h.compression) {
    case kCompressionNone: break;
    case kCompressionRLE8:
    case kCompressionRLE4:
        if (h.bitCount > 8 && h.bitCount != 24)
            return DravoFail(kModule, "run-length coding of this depth is not defined", h.bitCount) != 0;
        break;
    case kCompressionRLE24:
        if (h.bitCount != 24)
            return DravoFail(kModule, "unsupported compression", h.compression) != 0;
        break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields:
        if (h.bitCount != 16 && h.bitCount != 32)
            return DravoFail(kModule, "bit-field masks need 16 or 32 bits per pixel", h.bitCount) != 0;
        break;
    default: return DravoFail(kModule, "unsupported compression", h.compression) != 0;
    }
    if (h.width <= 0)
        return DravoFail(kModule, "the width is not positive", h.width) != 0;
    if (!DravoCheckFrameSize(kModule, h.width, h.height))
        return false;
    if (h.compression != kCompressionBitFields && h.compression != kCompressionAlphaBitFields) {
        if (h.bitCount == 16) {
            h.masks[1] = 0x7C00;
            h.masks[2] = 0x03E0;
            h.masks[3] = 0x001F;
        } else if (h.bitCount == 32) {
            h.masks[1] = 0x00FF0000;
            h.masks[2] = 0x0000FF00;
            h.masks[3] = 0x000000FF;
        }
    } else if (!CheckMasks(h)) {
        return false;
    }
    if (h.bitCount == 16)
        for (uint32& m : h.masks)
            m &= 0xFFFF;
    h.paletteOffset = kFileHeaderSize + int64(h.headerSize) + masksAfterHeader;
    if (h.Paletted()) {
        const uint32 full = 1u << h.bitCount;
        const uint32 count = h.colorsUsed != 0 ? h.colorsUsed : full;
        h.paletteCount = int32(count < 256 ? count : 256);
    }
    h.dataOffset = ggeti(file + 10, 4);
    if (h.dataOffset == 0)
        h.dataOffset = h.paletteOffset + int64(h.paletteCount) * h.paletteEntryBytes;
    return true;
}

// Reads the palette into the frame: blue, green, red (and a fourth byte taken as alpha unless the
// fourth bytes are all 0 or all 255).
bool ReadPalette(GSTREAM stream, const Header& h, GINFO& info) {
    if (h.paletteCount == 0)
        return true;
    uint8 bytes[256 * 4];
    const int64 size = int64(h.paletteCount) * h.paletteEntryBytes;
    if (!gseek(stream, h.paletteOffset) || !greadall(stream, bytes, size))
        return DravoFail(kModule, "the file is shorter than its palette") != 0;
    bool allZero = true;
    bool allOpaque = true;
    for (int32 i = 0; i < h.paletteCount; ++i) {
        const uint8* e = bytes + i * h.paletteEntryBytes;
        const uint8 fourth = h.paletteEntryBytes == 4 ? e[3] : 255;
        info.palette[i] = ARGB{fourth, e[2], e[1], e[0]};
        allZero &= fourth == 0;
        allOpaque &= fourth == 255;
    }
    if (h.paletteEntryBytes == 3 || allZero || allOpaque) {
        for (int32 i = 0; i < h.paletteCount; ++i)
            info.palette[i].a = 255;
        info.alphaBits = 0;
    } else {
        info.alphaBits = 8;
    }
    return true;
}

// A channel from a masked pixel value, scaled to 0..255 with rounding.
struct Channel {
    uint32 mask = 0;
    int32 shift = 0;
    uint32 max = 0; // 2^bits - 1; 0 when the mask is empty
    uint32 half = 0;

    explicit Channel(uint32 m) : mask(m) {
        if (m == 0)
            return;
        while (((m >> shift) & 1) == 0)
            ++shift;
        const int32 bits = BMPcountbits(m);
        max = uint32((uint64(1) << bits) - 1);
        // A one-bit field has nothing to round: its rounding term would make a clear bit 1 and
        // a set bit 256, which wraps to black.
        half = bits == 1 ? 0 : uint32(uint64(1) << (bits - 1));
    }
    uint8 Of(uint32 v) const {
        if (max == 0)
            return 0;
        const uint64 c = ((v & mask) >> shift) & max;
        return uint8((c * 255 + half) / max);
    }
};

// Converts one stored row of uncompressed pixels into the caller's row.
void ConvertRow(const Header& h, const uint8* src, uint8* dst) {
    const int32 w = h.width;
    switch (h.bitCount) {
    case 1:
        for (int32 x = 0; x < w; ++x)
            dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        for (int32 x = 0; x < w; ++x)
            dst[x] = (x & 1) ? (src[x >> 1] & 0xF) : (src[x >> 1] >> 4);
        break;
    case 8: std::memcpy(dst, src, size_t(w)); break;
    case 24:
        // From the right, so a row read into the start of its own output expands in place.
        for (int32 x = w - 1; x >= 0; --x) {
            const uint8 b = src[x * 3], g = src[x * 3 + 1], r = src[x * 3 + 2];
            dst[x * 4] = 255;
            dst[x * 4 + 1] = r;
            dst[x * 4 + 2] = g;
            dst[x * 4 + 3] = b;
        }
        break;
    case 16:
    case 32: {
        const bool standard32 = h.bitCount == 32 && h.masks[1] == 0x00FF0000 && h.masks[2] == 0x0000FF00 &&
                                h.masks[3] == 0x000000FF && (h.masks[0] == 0 || h.masks[0] == 0xFF000000);
        if (standard32) {
            const bool alpha = h.masks[0] != 0;
            for (int32 x = 0; x < w; ++x) {
                const uint8 b = src[x * 4], g = src[x * 4 + 1], r = src[x * 4 + 2], a = src[x * 4 + 3];
                dst[x * 4] = alpha ? a : 255;
                dst[x * 4 + 1] = r;
                dst[x * 4 + 2] = g;
                dst[x * 4 + 3] = b;
            }
            break;
        }
        const Channel alpha(h.masks[0]), red(h.masks[1]), green(h.masks[2]), blue(h.masks[3]);
        const bool oneBitAlpha = alpha.max == 1;
        const int32 bytes = int32(h.bitCount / 8);
        for (int32 x = 0; x < w; ++x) {
            const uint32 v = ggeti(src + x * bytes, bytes);
            uint8 a = 255;
            if (alpha.max != 0)
                a = oneBitAlpha ? uint8(((v & alpha.mask) >> alpha.shift & 1) * 255) : alpha.Of(v);
            dst[x * 4] = a;
            dst[x * 4 + 1] = red.Of(v);
            dst[x * 4 + 2] = green.Of(v);
            dst[x * 4 + 3] = blue.Of(v);
        }
        break;
    }
    default: break;
    }
}

int64 StoredRowBytes(int32 width, uint32 bits) {
    return ((int64(width) * bits + 31) / 32) * 4;
}

bool ReadUncompressed(GSTREAM stream, const Header& h, uint8* pixels, int32 rowBytes) {
    const int64 stored = StoredRowBytes(h.width, h.bitCount);
    // Rows of 24 and 32 bits are read straight into the caller's row and converted in place when
    // the stored row fits there; other depths go through a row buffer.
    const bool inPlace = (h.bitCount == 24 || h.bitCount == 32) && stored <= rowBytes;
    std::vector<uint8> row;
    if (!inPlace)
        row.resize(size_t(stored));
    for (int32 i = 0; i < h.height; ++i) {
        const int32 y = h.topDown ? i : h.height - 1 - i;
        uint8* out = pixels + int64(y) * rowBytes;
        uint8* in = inPlace ? out : row.data();
        if (!greadall(stream, in, stored))
            return DravoFail(kModule, "the pixel data ends early, at row", i) != 0;
        ConvertRow(h, in, out);
    }
    return true;
}

// Writes `count` copies of the colour at column x of stored row y, clipped to the row.
struct RunTarget {
    const Header& h;
    uint8* pixels;
    int32 rowBytes;

    uint8* Row(int32 y) const {
        const int32 row = h.topDown ? y : h.height - 1 - y;
        return pixels + int64(row) * rowBytes;
    }
    void PutIndex(int32 x, int32 y, uint8 index) const {
        if (x < h.width)
            Row(y)[x] = index;
    }
    void PutColour(int32 x, int32 y, uint8 r, uint8 g, uint8 b) const {
        if (x < h.width) {
            uint8* p = Row(y) + int64(x) * 4;
            p[0] = 255;
            p[1] = r;
            p[2] = g;
            p[3] = b;
        }
    }
};

// The run-length forms: the whole picture is decoded command by command with its end-of-line,
// end-of-bitmap and delta codes; pixels that no command reaches stay 0.
bool ReadRunLength(GSTREAM stream, const Header& h, uint8* pixels, int32 rowBytes) {
    const int64 delivered = int64(h.width) * (h.Paletted() ? 1 : 4);
    for (int32 y = 0; y < h.height; ++y)
        std::memset(pixels + int64(y) * rowBytes, 0, size_t(delivered));
    const RunTarget target{h, pixels, rowBytes};
    const uint32 bits = h.bitCount;
    cDravoStreamReader in(stream);
    int64 x = 0;
    int64 y = 0;
    uint8 literal[255 * 3 + 2];
    while (y < h.height) {
        uint8 count = 0, value = 0;
        if (!in.Byte(count) || !in.Byte(value))
            return DravoFail(kModule, "the run-length data ends early, at row", y) != 0;
        if (count > 0) {
            if (bits == 24) {
                uint8 g = 0, r = 0;
                if (!in.Byte(g) || !in.Byte(r))
                    return DravoFail(kModule, "the run-length data ends early, at row", y) != 0;
                for (int32 i = 0; i < count && x < h.width; ++i, ++x)
                    target.PutColour(int32(x), int32(y), r, g, value);
            } else {
                for (int32 i = 0; i < count && x < h.width; ++i, ++x) {
                    uint8 index = value;
                    if (bits == 4)
                        index = (i & 1) ? (value & 0xF) : (value >> 4);
                    else if (bits == 1)
                        index = (value >> (7 - (i & 7))) & 1;
                    target.PutIndex(int32(x), int32(y), index);
                }
            }
            if (x >= h.width)
                x = h.width; // a run past the row's end is cut there
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            uint8 dx = 0, dy = 0;
            if (!in.Byte(dx) || !in.Byte(dy))
                return DravoFail(kModule, "the run-length data ends early, at row", y) != 0;
            x += dx;
            y += dy;
            if (x > h.width)
                x = h.width;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const int32 n = value;
            const int64 bytes = ((int64(n) * bits + 15) / 16) * 2;
            if (!in.Bytes(literal, bytes))
                return DravoFail(kModule, "the run-length data ends early, at row", y) != 0;
            for (int32 i = 0; i < n && x < h.width; ++i, ++x) {
                if (bits == 24) {
                    target.PutColour(int32(x), int32(y), literal[i * 3 + 2], literal[i * 3 + 1], literal[i * 3]);
                } else {
                    uint8 index = literal[i];
                    if (bits == 4)
                        index = (i & 1) ? (literal[i >> 1] & 0xF) : (literal[i >> 1] >> 4);
                    else if (bits == 1)
                        index = (literal[i >> 3] >> (7 - (i & 7))) & 1;
                    target.PutIndex(int32(x), int32(y), index);
                }
            }
            if (x >= h.width)
                x = h.width;
        }
    }
    return true;
}

// Plain 32-bit pixels whose header names the fourth byte alpha.
bool PlainPixelsWithAlpha(const Header& h) {
    return h.compression == kCompressionNone && h.bitCount == 32 && h.masks[0] != 0;
}

// Many programs write plain 32-bit pixels with an alpha mask in the header but never fill the
// fourth byte: a picture whose alpha is 0 in every pixel is taken as opaque, as a palette whose
// fourth bytes are all 0 is. True when it was (its alpha is then 255 throughout); any pixel with
// alpha keeps the alpha of every pixel as read.
bool OpaqueWhenAlphaAllClear(const Header& h, uint8* pixels, int32 rowBytes) {
    for (int32 y = 0; y < h.height; ++y) {
        const uint8* row = pixels + int64(y) * rowBytes;
        for (int32 x = 0; x < h.width; ++x)
            if (row[int64(x) * 4] != 0)
                return false;
    }
    for (int32 y = 0; y < h.height; ++y) {
        uint8* row = pixels + int64(y) * rowBytes;
        for (int32 x = 0; x < h.width; ++x)
            row[int64(x) * 4] = 255;
    }
    return true;
}

GMODULEDESC* About() {
    return DravoMakeModuleDesc(kFacts);
}

int32 Is(GSTREAM stream) {
    uint8 magic[2];
    if (!gseek(stream, 0) || !greadall(stream, magic, 2))
        return 0;
    return magic[0] == 'B' && magic[1] == 'M' ? 100 : 0;
}

int32 Open(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    Header h;
    if (!ReadHeader(stream, h))
        return 0;
    *instance = DravoNewInstance(kDravoCodeBMP, stream, 1, 0);
    return *instance != nullptr ? 1 : 0;
}

GINFO* Info(GINSTANCE* instance, int32 frame) {
    if (frame != 0) {
        DravoFail(kModule, "a bitmap has one frame; asked for frame", frame);
        return nullptr;
    }
    Header h;
    if (!ReadHeader(instance->stream, h))
        return nullptr;
    GINFO* info = DravoNewInfo(kDravoCodeBMP);
    if (info == nullptr)
        return nullptr;
    info->width = h.width;
    info->height = h.height;
    info->formatFlags = h.variant;
    info->packing = h.RunLength() ? 1 : 0;
    info->quality = 100;
    info->redBits = info->greenBits = info->blueBits = 8;
    info->dotsPerInch = float(h.xPixelsPerMetre / kInchesPerMetre);
    if (!h.Paletted()) {
        info->bitsPerPixel = 32;
        info->storedBits = int32(h.bitCount);
        if (h.compression == kCompressionBitFields || h.compression == kCompressionAlphaBitFields) {
            info->redBits = BMPcountbits(h.masks[1]);
            info->greenBits = BMPcountbits(h.masks[2]);
            info->blueBits = BMPcountbits(h.masks[3]);
            info->alphaBits = BMPcountbits(h.masks[0]);
        } else if (h.bitCount == 16) {
            info->storedBits = 15;
            info->redBits = info->greenBits = info->blueBits = 5;
        } else {
            info->alphaBits = BMPcountbits(h.masks[0]);
        }
    } else {
        info->bitsPerPixel = 8;
        info->storedBits = int32(h.bitCount);
        info->paletteCount = h.paletteCount;
        DravoBlackPalette(*info);
        if (!ReadPalette(instance->stream, h, *info)) {
            gfree(info);
            return nullptr;
        }
    }
    return info;
}

int32 Read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    Header h;
    if (!ReadHeader(instance->stream, h))
        return 0;
    if (!DravoFrameMatches(kModule, info, h.width, h.height, h.Paletted() ? 8 : 32))
        return 0;
    if (!gseek(instance->stream, h.dataOffset))
        return DravoFail(kModule, "the pixel data offset lies past the end of the file", h.dataOffset);
    auto* out = static_cast<uint8*>(pixels);
    const bool ok = h.RunLength() ? ReadRunLength(instance->stream, h, out, rowBytes)
                                  : ReadUncompressed(instance->stream, h, out, rowBytes);
    if (ok && PlainPixelsWithAlpha(h) && OpaqueWhenAlphaAllClear(h, out, rowBytes))
        info->alphaBits = 0;
    return ok ? 1 : 0;
}

int32 FileBitsFor(int32 bits) {
    if (bits < 2)
        return 1;
    if (bits < 5)
        return 4;
    if (bits < 9)
        return 8;
    if (bits <= 16)
        return 16;
    if (bits <= 24)
        return 24;
    return 32;
}

int32 Clamp8(int32 bits) {
    return bits < 0 ? 0 : (bits > 8 ? 8 : bits);
}

// Converts one 16- or 32-bit row for writing: each channel scaled to its bit count and packed
// from the bottom of the word in the order blue, green, red, alpha, as the masks place them.
void PackRow(const ARGB* src, int32 width, int32 fileBits, const int32 (&channelBits)[4], uint8* out) {
    const int32 shifts[4] = {channelBits[1] + channelBits[2] + channelBits[3], channelBits[2] + channelBits[3],
                             channelBits[3], 0};
    uint32 max[4];
    for (int c = 0; c < 4; ++c)
        max[c] = (1u << channelBits[c]) - 1;
    const int32 bytes = fileBits / 8;
    for (int32 x = 0; x < width; ++x) {
        const uint32 channels[4] = {src[x].a, src[x].r, src[x].g, src[x].b};
        uint32 word = 0;
        for (int c = 0; c < 4; ++c)
            word |= ((channels[c] * max[c] + 128) / 255) << shifts[c];
        gputi(out + x * bytes, word, bytes);
    }
}

int32 WriteFrame(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    GSTREAM stream = instance->stream;
    const int32 w = info->width;
    const int32 h = info->height;
    const bool paletted = info->bitsPerPixel == 8;
    int32 bits[4] = {Clamp8(info->alphaBits), Clamp8(info->redBits), Clamp8(info->greenBits),
                     Clamp8(info->blueBits)};
    int32 paletteCount = info->paletteCount < 0 ? 0 : (info->paletteCount > 256 ? 256 : info->paletteCount);
    int32 fileBits = 0;
    if (paletted) {
        int32 stored = info->storedBits < 1 ? 1 : (info->storedBits > 8 ? 8 : info->storedBits);
        while (stored < 8 && paletteCount > (1 << stored))
            ++stored;
        fileBits = FileBitsFor(stored);
    } else {
        if (bits[1] + bits[2] + bits[3] == 0)
            bits[1] = bits[2] = bits[3] = 8;
        fileBits = FileBitsFor(bits[0] + bits[1] + bits[2] + bits[3]);
    }
    uint32 variant = info->formatFlags;
    // A frame with alpha keeps it only in the V4 header, whose masks say where it lies.
    if (!paletted && bits[0] > 0 && variant != kDravoBMPVariantV4)
        variant = kDravoBMPVariantV4;

    uint32 compression = kCompressionNone;
    uint32 masks[4] = {}; // alpha, red, green, blue
    int32 headerSize = 40;
    int32 maskBytes = 0;
    if (variant == kDravoBMPVariantV4 && !paletted) {
        headerSize = 108;
        if (bits[0] == 0 && fileBits == 16 && bits[1] < 6 && bits[3] < 6 && bits[2] < 7) {
            compression = kCompressionBitFields;
            if (bits[2] < 6) {
                bits[0] = 1;
                bits[1] = bits[2] = bits[3] = 5;
                masks[1] = 0x7C00;
                masks[2] = 0x03E0;
            } else {
                bits[0] = 0;
                bits[1] = 5;
                bits[2] = 6;
                bits[3] = 5;
                masks[1] = 0xF800;
                masks[2] = 0x07E0;
            }
            masks[3] = 0x001F;
        } else if (bits[0] == 0) {
            fileBits = 24;
            bits[1] = bits[2] = bits[3] = 8;
            masks[1] = 0x00FF0000;
            masks[2] = 0x0000FF00;
            masks[3] = 0x000000FF;
        } else {
            fileBits = 32;
            compression = kCompressionBitFields;
            bits[0] = bits[1] = bits[2] = bits[3] = 8;
            masks[0] = 0xFF000000;
            masks[1] = 0x00FF0000;
            masks[2] = 0x0000FF00;
            masks[3] = 0x000000FF;
        }
    } else if (variant == kDravoBMPVariantMasks && !paletted) {
        compression = kCompressionBitFields;
        maskBytes = 12;
        if (fileBits == 16 && bits[0] + bits[1] + bits[2] + bits[3] > 16)
            fileBits = 32;
        if (fileBits == 24)
            fileBits = 32;
        if (fileBits < 16) // bit fields are words of 16 or 32 bits, however few bits the channels have
            fileBits = 16;
        const int32 a = bits[0], r = bits[1], g = bits[2], b = bits[3];
        masks[0] = ((1u << a) - 1) << (r + g + b);
        masks[1] = ((1u << r) - 1) << (g + b);
        masks[2] = ((1u << g) - 1) << b;
        masks[3] = (1u << b) - 1;
    } else if (!paletted) {
        if (fileBits == 16) {
            bits[0] = 1;
            bits[1] = bits[2] = bits[3] = 5;
        } else if (fileBits == 32) {
            bits[0] = bits[1] = bits[2] = bits[3] = 8;
        } else {
            fileBits = 24;
        }
    }
    const bool runLength = paletted && info->packing != 0 && variant != kDravoBMPVariantV4 &&
                           variant != kDravoBMPVariantMasks;
    if (runLength) {
        fileBits = 8;
        compression = kCompressionRLE8;
    }
    if (paletted && paletteCount == 0)
        paletteCount = 1 << fileBits;
    const int32 writtenPalette = paletted ? paletteCount : 0;

    const int64 storedRow = StoredRowBytes(w, uint32(fileBits));
    std::vector<uint8> body; // run-length rows, gathered so the headers can give their true size
    if (runLength) {
        std::vector<uint8> encoded(size_t(w) * 2 + 16);
        const auto* base = static_cast<const uint8*>(pixels);
        for (int32 y = h - 1; y >= 0; --y) {
            const int32 n = BMPencoderle8(base + int64(y) * rowBytes, w, encoded.data());
            body.insert(body.end(), encoded.begin(), encoded.begin() + n);
        }
        body.push_back(0); // end of bitmap
        body.push_back(1);
    }
    const int64 dataOffset = kFileHeaderSize + headerSize + maskBytes + int64(4) * writtenPalette;
    const int64 imageSize = runLength ? int64(body.size()) : storedRow * h;
    const int64 fileSize = dataOffset + imageSize;
    if (fileSize > 0xFFFFFFFFll)
        return DravoFail(kModule, "the bitmap would be larger than 4 GiB");

    uint8 header[kFileHeaderSize + 108 + 12] = {};
    header[0] = 'B';
    header[1] = 'M';
    gputi(header + 2, uint32(fileSize), 4);
    gputi(header + 10, uint32(dataOffset), 4);
    uint8* ih = header + kFileHeaderSize;
    gputi(ih, uint32(headerSize), 4);
    gputi(ih + 4, uint32(w), 4);
    gputi(ih + 8, uint32(h), 4);
    gputi(ih + 12, 1, 2);
    gputi(ih + 14, uint32(fileBits), 2);
    gputi(ih + 16, compression, 4);
    gputi(ih + 20, uint32(imageSize), 4);
    const uint32 ppm = uint32(DravoClampedInt(double(info->dotsPerInch) * kInchesPerMetre + 0.5, 0, 0x7FFFFFFF));
    gputi(ih + 24, ppm, 4);
    gputi(ih + 28, ppm, 4);
    gputi(ih + 32, uint32(writtenPalette), 4);
    if (headerSize == 108) {
        gputi(ih + 40, masks[1], 4);
        gputi(ih + 44, masks[2], 4);
        gputi(ih + 48, masks[3], 4);
        gputi(ih + 52, masks[0], 4);
        gputi(ih + 56, 1, 4); // colour-space type; the 48 bytes after it stay zero
    } else if (maskBytes == 12) {
        gputi(ih + 40, masks[1], 4);
        gputi(ih + 44, masks[2], 4);
        gputi(ih + 48, masks[3], 4);
    }
    if (!gwriteall(stream, header, kFileHeaderSize + headerSize + maskBytes))
        return DravoFail(kModule, "the headers could not be written");

    if (writtenPalette > 0) {
        uint8 palette[256 * 4];
        // Without a palette of its own the frame's indexes are grey levels.
        const bool ramp = info->paletteCount == 0;
        for (int32 i = 0; i < writtenPalette; ++i) {
            const uint8 level = writtenPalette > 1 ? uint8(i * 255 / (writtenPalette - 1)) : 0;
            const ARGB e = ramp ? ARGB{255, level, level, level} : info->palette[i];
            palette[i * 4] = e.b;
            palette[i * 4 + 1] = e.g;
            palette[i * 4 + 2] = e.r;
            palette[i * 4 + 3] = info->alphaBits > 0 ? e.a : 255;
        }
        if (!gwriteall(stream, palette, int64(4) * writtenPalette))
            return DravoFail(kModule, "the palette could not be written");
    }

    if (runLength)
        return gwriteall(stream, body.data(), int64(body.size())) ? 1 : DravoFail(kModule, "a write failed");

    std::vector<uint8> row(size_t(storedRow), 0);
    const auto* base = static_cast<const uint8*>(pixels);
    for (int32 y = h - 1; y >= 0; --y) {
        const uint8* src = base + int64(y) * rowBytes;
        switch (fileBits) {
        case 1:
            std::memset(row.data(), 0, row.size());
            for (int32 x = 0; x < w; ++x)
                row[size_t(x >> 3)] |= uint8((src[x] & 1) << (7 - (x & 7)));
            break;
        case 4:
            std::memset(row.data(), 0, row.size());
            for (int32 x = 0; x < w; ++x)
                row[size_t(x >> 1)] |= uint8((src[x] & 0xF) << ((x & 1) ? 0 : 4));
            break;
        case 8: std::memcpy(row.data(), src, size_t(w)); break;
        case 24: {
            const auto* p = reinterpret_cast<const ARGB*>(src);
            for (int32 x = 0; x < w; ++x) {
                row[size_t(x) * 3] = p[x].b;
                row[size_t(x) * 3 + 1] = p[x].g;
                row[size_t(x) * 3 + 2] = p[x].r;
            }
            break;
        }
        default: PackRow(reinterpret_cast<const ARGB*>(src), w, fileBits, bits, row.data()); break;
        }
        if (!gwriteall(stream, row.data(), storedRow))
            return DravoFail(kModule, "a row could not be written");
    }
    return 1;
}

// The file holds one picture.
int32 Write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    return DravoWriteOnlyFrame(instance, info, pixels, rowBytes, kModule, "a bitmap file holds one frame",
                               &WriteFrame);
}

} // namespace dravo_bmp

int32 BMPcountbits(uint32 mask) {
    if (mask == 0)
        return 0;
    while ((mask & 1) == 0)
        mask >>= 1;
    int32 n = 0;
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++n;
    }
    return n;
}

namespace dravo_bmp {

// The length of the run of equal bytes at p, at most `limit`.
int32 RunAt(const uint8* p, int32 limit) {
    int32 n = 1;
    while (n < limit && p[n] == p[0])
        ++n;
    return limit > 0 ? n : 0;
}

} // namespace dravo_bmp

int32 BMPencoderle8(const uint8* row, int32 width, uint8* out) {
    using dravo_bmp::RunAt;
    int32 pos = 0;
    int32 o = 0;
    while (pos < width) {
        const int32 n = width - pos;
        const int32 r1 = RunAt(row + pos, n < 255 ? n : 255);
        const int32 rest = n - r1;
        const int32 r2 = rest > 0 ? RunAt(row + pos + r1, rest < 255 ? rest : 255) : 0;
        if (n > 2 && r1 + r2 < 4) {
            int32 length = 4;
            if (n > 4) {
                while (length < n && length <= 253) {
                    const int32 left = n - length;
                    const int32 a = RunAt(row + pos + length, left < 255 ? left : 255);
                    const int32 after = left - a;
                    const int32 b = after > 0 ? RunAt(row + pos + length + a, after < 255 ? after : 255) : 0;
                    if ((a > 2 && b > 1) || a > 4)
                        break;
                    length += 2;
                }
            }
            if (length >= n - 2)
                length = n;
            if (length > 254)
                length = 254;
            out[o++] = 0;
            out[o++] = uint8(length);
            std::memcpy(out + o, row + pos, size_t(length));
            o += length;
            if (o & 1)
                out[o++] = 0;
            pos += length;
        } else {
            int32 count = r1;
            if (n <= 2)
                count = (n == 2 && row[pos] == row[pos + 1]) ? 2 : 1;
            out[o++] = uint8(count);
            out[o++] = row[pos];
            pos += count;
        }
    }
    out[o++] = 0;
    out[o++] = 0;
    return o;
}

const GMODULE kDravoBMPModule = {&dravo_bmp::About,
                                 &dravo_bmp::Is,
                                 &dravo_bmp::Open,
                                 &dravo_bmp::Info,
                                 &dravo_bmp::Read,
                                 &DravoFreeInstance,
                                 &DravoOpenPlainWriteInstance,
                                 &dravo_bmp::Write,
                                 &DravoCloseOnePictureWriteInstance};
