#include "imagelib/shapes/shape_pixel_decode.h"

#include <bit>
#include <cstring>
#include <vector>

#include "imagelib/codecs/dravo_dxt.h"
#include "imagelib/codecs/dravo_idec.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/shapes/shape_format.h"
#include "imagelib/shapes/shape_twiddle.h"

namespace shape_decode {

constexpr char kModule[] = "FSH";

inline uint8 W1(uint32 v) {
    return v != 0 ? 255 : 0;
}
inline uint8 W2(uint32 v) {
    return uint8((v * 255 + 2) / 3);
}
inline uint8 W3(uint32 v) {
    return uint8((v * 255 + 4) / 7);
}
inline uint8 W4(uint32 v) {
    return uint8((v * 255 + 8) / 15);
}
inline uint8 W5(uint32 v) {
    return uint8((v * 255 + 16) / 31);
}
inline uint8 W6(uint32 v) {
    return uint8((v * 255 + 32) / 63);
}
inline uint8 W10(uint32 v) {
    return uint8((v * 255 + 512) / 1023);
}

ARGB Make(uint8 a, uint8 r, uint8 g, uint8 b) {
    return ARGB{a, r, g, b};
}

ARGB From565(uint32 w) {
    if (w == 0)
        return Make(0, 0, 0, 0);
    return Make(255, W5((w >> 11) & 0x1F), W6((w >> 5) & 0x3F), W5(w & 0x1F));
}

ARGB From1555(uint32 w) {
    if (w == 0)
        return Make(0, 0, 0, 0);
    return Make(W1(w & 0x8000), W5((w >> 10) & 0x1F), W5((w >> 5) & 0x1F), W5(w & 0x1F));
}

ARGB From4444(uint32 w) {
    return Make(W4(w >> 12), W4((w >> 8) & 0xF), W4((w >> 4) & 0xF), W4(w & 0xF));
}

// Bytes of one stored pixel of a direct code, and whether its word is big-endian.
int32 WordBytes(uint8 code) {
    switch (code) {
    case 0x7F: case 0x66: case 0x04: case 0x43: case 0x5D: return 3;
    case 0x7D: case 0x6A: case 0x05: case 0x16: case 0x5E: return 4;
    default: return 2;
    }
}

bool BigEndianWord(uint8 code) {
    switch (code) {
    case 0x13: case 0x14: case 0x5B: case 0x15: case 0x5A: case 0x5C: return true;
    default: return false;
    }
}

bool IsIndexCode(uint8 code) {
    const int32 bpp = SHPRGetBpp(code);
    return bpp >= 1 && bpp <= 8;
}

// One row of a direct code into ARGB records.
void DirectRow(uint8 code, const uint8* src, ARGB* dst, int32 width) {
    if (code == 0x7D) {
        // Blue, green, red, alpha bytes: one byte swap of the little-endian word.
        for (int32 x = 0; x < width; ++x) {
            uint32 w;
            std::memcpy(&w, src + 4 * x, 4);
            if constexpr (std::endian::native == std::endian::little)
                w = __builtin_bswap32(w);
            else
                w = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
            std::memcpy(dst + x, &w, 4);
        }
        return;
    }
    const int32 bytes = WordBytes(code);
    const bool big = BigEndianWord(code);
    for (int32 x = 0; x < width; ++x, src += bytes) {
        uint32 w = 0;
        if (big)
            for (int32 i = 0; i < bytes; ++i)
                w = (w << 8) | src[i];
        else
            for (int32 i = bytes - 1; i >= 0; --i)
                w = (w << 8) | src[i];
        dst[x] = FSHRpixel(code, w);
    }
}

// One row of an index code into palette indexes.
void IndexRow(uint8 code, const uint8* src, uint8* dst, int32 width) {
    switch (code) {
    case 0x79: case 0x01: case 0x40:
        for (int32 x = 0; x < width; ++x)
            dst[x] = (x & 1) == 0 ? uint8(src[x >> 1] & 0xF) : uint8(src[x >> 1] >> 4);
        return;
    case 0x7A: case 0x10: case 0x18: case 0x58:
        for (int32 x = 0; x < width; ++x)
            dst[x] = (x & 1) == 0 ? uint8(src[x >> 1] >> 4) : uint8(src[x >> 1] & 0xF);
        return;
    case 0x44:
        for (int32 x = 0; x < width; ++x)
            dst[x] = uint8((src[x >> 3] >> (7 - (x & 7))) & 1);
        return;
    default: std::memcpy(dst, src, size_t(width)); return;
    }
}

// A stream copy of the planes of a twiddled YUV 4:2:0 bitmap in image order.
bool UntwiddleYuv(const uint8* data, std::vector<uint8>& out, int32 w, int32 h) {
    const int64 luma = int64(w) * h, chroma = int64(w / 2) * (h / 2);
    out.assign(size_t(luma + 2 * chroma), 0);
    if (!ShapeUntwiddle(data, out.data(), w, w, h, 8, true))
        return false;
    if (chroma > 0) {
        if (!ShapeUntwiddle(data + luma, out.data() + luma, w / 2, w / 2, h / 2, 8, true) ||
            !ShapeUntwiddle(data + luma + chroma, out.data() + luma + chroma, w / 2, w / 2, h / 2, 8, true))
            return false;
    }
    return true;
}

bool DecodeStreamDxt(const uint8* stream, int64 bytes, int32 w, int32 h, void* pixels, int64 rowBytes) {
    if (bytes < kDXTHeaderSize || !DXT_is(stream))
        return DravoFail(kModule, "the packed bitmap's DXT stream is cut short") != 0;
    const uint32 kind = load_be16(stream);
    const uint8 flags = (stream[0] & 0x80) != 0 ? stream[6] : stream[5];
    const bool tiled = DXT_isbigendian(stream) != 0;
    if (!DXT_decoderows(kind, flags, stream + kDXTHeaderSize, bytes - kDXTHeaderSize, w, h, tiled,
                        static_cast<ARGB*>(pixels), rowBytes))
        return DravoFail(kModule, "the DXT stream holds fewer blocks than the picture needs") != 0;
    return true;
}

bool DecodeStreamYuv(const uint8* stream, int64 bytes, int32 w, int32 h, void* pixels, int64 rowBytes) {
    const int64 paddedW = (int64(w) + 15) / 16 * 16, paddedH = (int64(h) + 15) / 16 * 16;
    // The codec writes whole macroblocks: a picture that is not a multiple of 16 goes through a
    // scratch picture of the padded size.
    if (paddedW == w && paddedH == h)
        return IDEC_decode(static_cast<ARGB*>(pixels), rowBytes, stream, w, h, 0, bytes) != 0 ||
               DravoFail(kModule, "the YUV stream is malformed") != 0;
    std::vector<ARGB> scratch(size_t(paddedW * paddedH));
    if (!IDEC_decode(scratch.data(), paddedW * 4, stream, w, h, 0, bytes))
        return DravoFail(kModule, "the YUV stream is malformed") != 0;
    for (int32 y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8*>(pixels) + y * rowBytes, scratch.data() + y * paddedW, size_t(w) * 4);
    return true;
}

} // namespace shape_decode

ARGB FSHRpixel(uint8 code, uint32 w) {
    using namespace shape_decode;
    switch (code & 0x7F) {
    case 0x78: case 0x14: case 0x5B: return From565(w);
    case 0x7E: case 0x5A: return From1555(w);
    case 0x6D: case 0x5C: return From4444(w);
    case 0x67:
        if (w == 0)
            return Make(0, 0, 0, 0);
        return Make(255, W6((w >> 10) & 0x3F), W5((w >> 5) & 0x1F), W5(w & 0x1F));
    case 0x65: return Make(uint8(w >> 8), uint8(w), uint8(w), uint8(w));
    case 0x13: return Make(uint8(w >> 8), uint8(w), uint8(w), uint8(w));
    case 0x7F: return Make(255, uint8(w >> 16), uint8(w >> 8), uint8(w));
    case 0x66: return Make(W6((w >> 18) & 0x3F), W6((w >> 12) & 0x3F), W6((w >> 6) & 0x3F), W6(w & 0x3F));
    case 0x7D: return Make(uint8(w >> 24), uint8(w >> 16), uint8(w >> 8), uint8(w));
    case 0x6A: return Make(W2(w >> 30), W10((w >> 20) & 0x3FF), W10((w >> 10) & 0x3FF), W10(w & 0x3FF));
    case 0x03:
        if (w == 0)
            return Make(0, 0, 0, 0);
        return Make(W1(w & 0x8000), W5(w & 0x1F), W5((w >> 5) & 0x1F), W5((w >> 10) & 0x1F));
    case 0x42:
        if (w == 0)
            return Make(0, 0, 0, 0);
        return Make((w & 0x8000) != 0 ? 128 : 255, W5(w & 0x1F), W5((w >> 5) & 0x1F), W5((w >> 10) & 0x1F));
    case 0x15:
        if ((w & 0x8000) != 0)
            return Make(255, W5((w >> 10) & 0x1F), W5((w >> 5) & 0x1F), W5(w & 0x1F));
        return Make(W3((w >> 12) & 7), W4((w >> 8) & 0xF), W4((w >> 4) & 0xF), W4(w & 0xF));
    // Byte layouts: the word was read little-endian, so byte 0 is the low byte.
    case 0x04: case 0x43: case 0x5D: return Make(255, uint8(w), uint8(w >> 8), uint8(w >> 16));
    case 0x05: return Make(uint8(w >> 24), uint8(w), uint8(w >> 8), uint8(w >> 16));
    case 0x16: case 0x5E: return Make(uint8(w), uint8(w >> 8), uint8(w >> 16), uint8(w >> 24));
    default: return Make(0, 0, 0, 0);
    }
}

void YUVtoRGBData(ARGB* pixels, int64 rowBytes, const uint8* data, int32 width, int32 height) {
    const uint8* yPlane = data;
    const int32 cw = width / 2, ch = height / 2;
    const uint8* uPlane = data + int64(width) * height;
    const uint8* vPlane = uPlane + int64(cw) * ch;
    const auto clamp = [](double v) { return uint8(v < 0 ? 0 : v > 255 ? 255 : int32(v)); };
    for (int32 y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<ARGB*>(reinterpret_cast<uint8*>(pixels) + y * rowBytes);
        // An odd last row or column takes the chroma of the cell before it.
        const int64 cy = cw > 0 && ch > 0 ? (y / 2 < ch ? y / 2 : ch - 1) : 0;
        for (int32 x = 0; x < width; ++x) {
            const int32 luma = (255 * int32(yPlane[int64(y) * width + x]) - 3971) / 219;
            int32 u = 128, v = 128;
            if (cw > 0 && ch > 0) {
                const int64 cx = x / 2 < cw ? x / 2 : cw - 1;
                u = uPlane[cy * cw + cx];
                v = vPlane[cy * cw + cx];
            }
            row[x] = ARGB{255, clamp(luma + 1.402 * (v - 128)), clamp(luma - 0.3441 * (u - 128) - 0.7141 * (v - 128)),
                          clamp(luma + 1.772 * (u - 128))};
        }
    }
}

void YUY2toRGBData(ARGB* pixels, int64 rowBytes, const uint8* data, int32 width, int32 height) {
    const int64 stored = (int64(width) + 1) / 2 * 4;
    const auto clamp = [](float v) {
        v += 0.5f;
        return uint8(v < 0 ? 0 : v > 255 ? 255 : int32(v));
    };
    for (int32 y = 0; y < height; ++y) {
        const uint8* s = data + y * stored;
        auto* row = reinterpret_cast<ARGB*>(reinterpret_cast<uint8*>(pixels) + y * rowBytes);
        for (int32 x = 0; x < width; x += 2, s += 4) {
            const float u = float(s[1]) - 128.0f, v = float(s[3]) - 128.0f;
            for (int32 i = 0; i < 2 && x + i < width; ++i) {
                const float luma = (float(s[2 * i]) - 16.0f) * 1.164383f;
                row[x + i] = ARGB{255, clamp(luma + 1.596027f * v), clamp(luma - 0.391762f * u - 0.812968f * v),
                                  clamp(luma + 2.017232f * u)};
            }
        }
    }
}

bool SHPRReadPixels(const uint8* record, int64 recordBytes, int32 packing, void* pixels, int64 rowBytes,
                    bool indexes) {
    using namespace shape_decode;
    if (record == nullptr || recordBytes < kShapeRecordHeaderSize)
        return DravoFail(kModule, "the bitmap record is shorter than its header") != 0;
    const tShapeBitmapHeader h = ShapeReadBitmapHeader(record);
    const uint8 code = h.code & 0x7F;
    const int32 w = h.width, hgt = h.height;
    if (!DravoCheckFrameSize(kModule, w, hgt))
        return false;
    const uint8* data = record + kShapeRecordHeaderSize;
    const int64 dataBytes = recordBytes - kShapeRecordHeaderSize;
    // DXT and YUV streams always give colours, whatever format the code kept from before.
    const bool stream = packing == kShapeYuvStream || (packing == kShapeDxt && (h.code & 0x80) != 0);
    const bool isIndex = IsIndexCode(code) && !stream;
    if (indexes != isIndex)
        return DravoFail(kModule, "the frame's pixels are not of the bitmap's kind") != 0;

    if (packing == kShapeDxt && (h.code & 0x80) != 0)
        return DecodeStreamDxt(data, dataBytes, w, hgt, pixels, rowBytes);
    if (packing == kShapeYuvStream)
        return DecodeStreamYuv(data, dataBytes, w, hgt, pixels, rowBytes);
    if (ShapeIsDxtCode(code)) {
        const uint32 kind = code == 0x61   ? kDXTKindDXT3
                            : code == 0x62 ? kDXTKindDXT5
                            : code == 0x1E ? kDXTKindBigEndian
                                           : kDXTKindDXT1;
        if (!DXT_decoderows(kind, 0, data, dataBytes, w, hgt, code == 0x1E, static_cast<ARGB*>(pixels), rowBytes))
            return DravoFail(kModule, "the bitmap holds fewer DXT blocks than its size needs") != 0;
        return true;
    }
    if (code == 0x1A) // the caller's rows would be left as they were: no picture, not a blank one
        return DravoFail(kModule, "bitmap code 1A stores pixels in no layout that can be decoded") != 0;

    const int64 needed = ShapeLevelBytes(code, w, hgt);
    if (needed > dataBytes)
        return DravoFail(kModule, "the bitmap holds fewer pixels than its size needs", needed) != 0;
    const bool twiddled = ShapeIsTwiddled(h) && ShapeCanTwiddle(w, hgt);
    std::vector<uint8> ordered;
    if (code == 0x1C || code == 0x6C) {
        if (twiddled && UntwiddleYuv(data, ordered, w, hgt))
            data = ordered.data();
        YUVtoRGBData(static_cast<ARGB*>(pixels), rowBytes, data, w, hgt);
        return true;
    }
    if (code == 0x63 || code == 0x68) {
        YUY2toRGBData(static_cast<ARGB*>(pixels), rowBytes, data, w, hgt);
        return true;
    }
    const int32 bpp = SHPRGetBpp(code);
    const int64 stored = SHPRCalcRowBytes(w, bpp);
    if (twiddled && bpp != 1) {
        ordered.assign(size_t(stored * hgt), 0);
        const bool lowFirst = !(code == 0x7A || code == 0x10 || code == 0x18 || code == 0x58);
        if (ShapeUntwiddle(data, ordered.data(), stored, w, hgt, bpp == 15 ? 16 : bpp, lowFirst))
            data = ordered.data();
    }
    for (int32 y = 0; y < hgt; ++y) {
        uint8* out = static_cast<uint8*>(pixels) + y * rowBytes;
        if (isIndex)
            IndexRow(code, data + y * stored, out, w);
        else
            DirectRow(code, data + y * stored, reinterpret_cast<ARGB*>(out), w);
    }
    return true;
}
