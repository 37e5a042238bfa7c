#include "imagelib/shapes/shape_pixel_encode.h"

#include <algorithm>
#include <cstring>

#include "imagelib/codecs/dravo_dxt.h"
#include "imagelib/codecs/dravo_dxt_encoders.h"
#include "imagelib/codecs/dravo_idec.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/shapes/shape_format.h"
#include "imagelib/shapes/shape_twiddle.h"
#include "imagelib/shapes/yuv_planes.h"

namespace shape_encode {

const ARGB& PixelAt(const tShapeEncodeRequest& q, int32 x, int32 y) {
    return *reinterpret_cast<const ARGB*>(static_cast<const uint8*>(q.pixels) + y * q.rowBytes + x * 4);
}

uint8 IndexAt(const tShapeEncodeRequest& q, int32 x, int32 y) {
    return static_cast<const uint8*>(q.pixels)[y * q.rowBytes + x];
}

// The colour of a pixel: its record, or for palettised frames its palette entry.
ARGB ColourAt(const tShapeEncodeRequest& q, int32 x, int32 y) {
    if (q.info->bitsPerPixel == 8)
        return q.info->palette[IndexAt(q, x, y)];
    return PixelAt(q, x, y);
}

inline uint32 Scale(uint32 c, uint32 top) {
    return (c * top + 128) / 255;
}

// One pixel of a direct code as its little-endian word.
uint32 PackPixel(uint8 code, const ARGB& p, const GINFO& info) {
    switch (code) {
    case 0x7D: return uint32(p.b) | uint32(p.g) << 8 | uint32(p.r) << 16 | uint32(p.a) << 24;
    case 0x7F: return uint32(p.b) | uint32(p.g) << 8 | uint32(p.r) << 16;
    case 0x78: {
        if (p.a < 63)
            return 0;
        const uint32 w = uint32(p.r >> 3) << 11 | uint32(p.g >> 2) << 5 | uint32(p.b >> 3);
        return w == 0 ? 1 : w;
    }
    case 0x7E: return uint32(p.a >> 7) << 15 | uint32(p.r >> 3) << 10 | uint32(p.g >> 3) << 5 | uint32(p.b >> 3);
    case 0x6D: {
        uint32 a = Scale(p.a, 15);
        if (p.a != 0 && a == 0)
            a = 1;
        return a << 12 | Scale(p.r, 15) << 8 | Scale(p.g, 15) << 4 | Scale(p.b, 15);
    }
    case 0x67: {
        // The word 0 reads as transparent, so opaque black takes the next word, as in 5-6-5.
        if (p.a < 63)
            return 0;
        const uint32 w = uint32(p.r >> 2) << 10 | uint32(p.g >> 3) << 5 | uint32(p.b >> 3);
        return w == 0 ? 1 : w;
    }
    case 0x66: {
        uint32 a = Scale(p.a, 63);
        if (p.a != 0 && a == 0)
            a = 1;
        return a << 18 | Scale(p.r, 63) << 12 | Scale(p.g, 63) << 6 | Scale(p.b, 63);
    }
    case 0x6A: return Scale(p.a, 3) << 30 | Scale(p.r, 1023) << 20 | Scale(p.g, 1023) << 10 | Scale(p.b, 1023);
    case 0x65: {
        const uint8 i = info.redBits >= 2 ? p.r : info.greenBits > 1 ? p.g : p.b;
        return uint32(i) | uint32(p.a) << 8;
    }
    case 0x64: return p.a;
    default: return 0;
    }
}

int32 PixelBytes(uint8 code) {
    switch (code) {
    case 0x7D: case 0x6A: return 4;
    case 0x7F: case 0x66: return 3;
    case 0x64: return 1;
    default: return 2;
    }
}

// Plain rows of the code (rows of SHPRCalcRowBytes).
void WriteBitmap(const tShapeEncodeRequest& q, uint8 code, uint8* data) {
    const GINFO& info = *q.info;
    const int32 w = info.width, h = info.height;
    const int64 stored = SHPRCalcRowBytes(w, SHPRGetBpp(code));
    for (int32 y = 0; y < h; ++y) {
        uint8* row = data + y * stored;
        if (code == 0x7B) {
            for (int32 x = 0; x < w; ++x)
                row[x] = IndexAt(q, x, y);
        } else if (code == 0x79) {
            for (int32 x = 0; x < w; ++x)
                row[x >> 1] |= (x & 1) == 0 ? uint8(IndexAt(q, x, y) & 0xF) : uint8(IndexAt(q, x, y) << 4);
        } else {
            const int32 bytes = PixelBytes(code);
            for (int32 x = 0; x < w; ++x)
                gputi(row + x * bytes, PackPixel(code, ColourAt(q, x, y), info), bytes);
        }
    }
}

void WriteYUV(const tShapeEncodeRequest& q, uint8* data) {
    const int32 w = q.info->width, h = q.info->height;
    const int32 cw = w / 2, ch = h / 2;
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x)
            data[int64(y) * w + x] = YUVLumaSample(ColourAt(q, x, y), 1);
    uint8* cb = data + int64(w) * h;
    uint8* cr = cb + int64(cw) * ch;
    for (int32 y = 0; y < ch; ++y)
        for (int32 x = 0; x < cw; ++x) {
            const ARGB p[4] = {ColourAt(q, 2 * x, 2 * y), ColourAt(q, 2 * x + 1, 2 * y), ColourAt(q, 2 * x, 2 * y + 1),
                               ColourAt(q, 2 * x + 1, 2 * y + 1)};
            CbEncode(cb++, &p[0], &p[1], &p[2], &p[3], 1);
            CrEncode(cr++, &p[0], &p[1], &p[2], &p[3], 1);
        }
}

uint8 Clamp(float v) {
    v += 0.5f;
    return uint8(v < 0 ? 0 : v > 255 ? 255 : int32(v));
}

void WriteYUY2(const tShapeEncodeRequest& q, uint8* data) {
    const int32 w = q.info->width, h = q.info->height;
    const int64 stored = (int64(w) + 1) / 2 * 4;
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; x += 2) {
            const ARGB p0 = ColourAt(q, x, y), p1 = ColourAt(q, x + 1 < w ? x + 1 : x, y);
            const auto luma = [](const ARGB& p) {
                return 0.25678843f * p.r + 0.50412965f * p.g + 0.09790586f * p.b + 16;
            };
            const auto u = [](const ARGB& p) { return -0.14822295f * p.r - 0.2909928f * p.g + 0.43921575f * p.b + 128; };
            const auto v = [](const ARGB& p) { return 0.43921557f * p.r - 0.36778826f * p.g - 0.07142731f * p.b + 128; };
            uint8* o = data + y * stored + (x / 2) * 4;
            o[0] = Clamp(luma(p0));
            o[1] = Clamp((u(p0) + u(p1)) / 2);
            o[2] = Clamp(luma(p1));
            o[3] = Clamp((v(p0) + v(p1)) / 2);
        }
}

// DXT pixels: the stream (with its header) of the frame's blocks.
bool WriteDXT(const tShapeEncodeRequest& q, uint32 encoderFlags, bool simple, std::vector<uint8>& stream) {
    const int32 w = q.info->width, h = q.info->height;
    const int32 gw = (w + 3) / 4 * 4, gh = (h + 3) / 4 * 4;
    // The blocks past the right and bottom edges are filled with the picture's last column and
    // row: the encoders fit every pixel of a block, and pixels of any other colour there (black,
    // say) would pull the end points away from the picture's own colours, so that a block with a
    // few visible pixels came back darkened or in one flat colour.
    std::vector<ARGB> blocks(size_t(gw) * gh);
    for (int32 y = 0; y < gh; ++y)
        for (int32 x = 0; x < gw; ++x) {
            const int64 block = int64(y / 4) * (gw / 4) + x / 4;
            blocks[size_t(block * 16 + (y % 4) * 4 + x % 4)] = ColourAt(q, std::min(x, w - 1), std::min(y, h - 1));
        }
    const int64 size = int64(gw) * gh * 4;
    stream.assign(size_t(DXT_streambytes(int64(gw / 4) * (gh / 4), encoderFlags)), 0);
    const int64 length = simple ? DXT_writestream(stream.data(), blocks.data(), size, encoderFlags)
                                : S3TC_writestream(stream.data(), blocks.data(), size, encoderFlags);
    stream.resize(size_t(length));
    // The free header bytes keep the picture's size: its area times two and its width.
    if ((stream[0] & 0x80) == 0) {
        store_be24(stream.data() + 2, uint32(int64(w) * h * 2) & 0xFFFFFF);
        store_be16(stream.data() + 6, uint16(w));
    }
    return true;
}

} // namespace shape_encode

uint32 SHPWDxtEncoderFlags(int32 alphaBits) {
    if (alphaBits <= 0)
        return 0;
    if (alphaBits == 1)
        return kDXTEncodeOneBitAlpha;
    if (alphaBits <= 3)
        return kDXTEncodeDXT5;
    return kDXTEncodeDXT3;
}

bool SHPWSetShape(const tShapeEncodeRequest& q, std::vector<uint8>& record, int32& packing) {
    using namespace shape_encode;
    const GINFO& info = *q.info;
    const int32 a = info.alphaBits, r = info.redBits, g = info.greenBits, b = info.blueBits;
    const int32 k = info.packing;
    const uint32 f = info.formatFlags;
    int32 bpp = q.bppClass;
    const bool dxt = (k == kShapeDxt || k == kShapeDxtSimple) && bpp > 8 && info.bitsPerPixel > 8 && !q.alphaOnly &&
                     !q.intensity;
    if (dxt)
        bpp = 16;
    bool yuvStream = k == kShapeYuvStream && bpp > 8 && info.bitsPerPixel == 32 && info.width <= kIDECMaxSide && info.height <= kIDECMaxSide;
    // The stream is coded first: one too long for its fields is stored plain, in the layout the
    // frame's own channels ask for rather than the stream's (which keeps no alpha of one bit).
    std::vector<uint8> data;
    if (yuvStream) {
        const int32 step = std::clamp(int32((100 - info.quality) / 6.25 + 1.5), 1, 17);
        data.resize(size_t(IDEC_encodebound(info.width, info.height)));
        const int32 length = IDEC_encode(static_cast<const ARGB*>(q.pixels), data.data(), int64(data.size()),
                                         info.width, info.height, q.rowBytes, a > 0 ? 1 : 0, step,
                                         a >= 1 && a <= 4 ? 1 : 0);
        if (length > 0) {
            data.resize(size_t(length));
        } else {
            yuvStream = false;
            data.clear();
        }
    }
    if (yuvStream) {
        bpp = 16;
        if (r > 5 || g > 5)
            bpp = 24;
        if (a > 1)
            bpp = 32;
    }
    uint8 code;
    switch (bpp) {
    case 4: code = 0x79; break;
    case 8: code = 0x7B; break;
    case 15:
    case 16:
        if (a >= 4 && !dxt)
            code = 0x6D;
        else if (a == 0 && r == 2 && g == 8 && b == 2)
            code = 0x6C;
        else if (a == 0 && r == 4 && g == 8 && b == 4)
            code = 0x68;
        else if (g > 5 || dxt)
            code = 0x78;
        else if (r < 6)
            code = 0x7E;
        else
            code = 0x67;
        break;
    case 24: code = a >= 6 && (f & kShapeFlagExtended) != 0 ? 0x66 : 0x7F; break;
    default: code = a <= 2 && (f & kShapeFlagExtended) != 0 ? 0x6A : 0x7D; break;
    }
    if (q.intensity)
        code = 0x65;
    if (q.alphaOnly)
        code = 0x64;
    const uint32 encoderFlags = dxt ? SHPWDxtEncoderFlags(a) : 0;
    const bool dxtStream = dxt && (f & kShapeFlagDxtStream) != 0;
    if (dxt && !dxtStream)
        code = (encoderFlags & kDXTEncodeDXT3) != 0 ? 0x61 : (encoderFlags & kDXTEncodeDXT5) != 0 ? 0x62 : 0x60;

    const int32 w = info.width, h = info.height;
    const bool twiddle = (f & kShapeFlagTwiddled) != 0 && ShapeCanTwiddle(w, h) && bpp != 24 && bpp != 4 &&
                         code != 0x68 && !dxt && !yuvStream;

    record.assign(kShapeRecordHeaderSize, 0);
    packing = kShapePlain;
    if (yuvStream) {
        code |= 0x80;
        packing = kShapeYuvStream;
    } else {
        if (dxt) {
            // The exhaustive-pair encoder writes opaque DXT1 only; alpha goes to the principal axis.
            const bool simple = k == kShapeDxtSimple && encoderFlags == 0;
            WriteDXT(q, encoderFlags, simple, data);
            if (dxtStream)
                code |= 0x80;
            else
                data.erase(data.begin(), data.begin() + kDXTHeaderSize);
            packing = kShapeDxt;
        } else if (code == 0x6C) {
            // Width x height x 3 / 2 bytes, as the reader counts them; for odd sizes the planes
            // leave a few zero bytes at the end.
            data.assign(size_t(ShapeLevelBytes(code, w, h)), 0);
            WriteYUV(q, data.data());
            if (twiddle)
                DoYUVSwizzle(data.data(), w, h);
        } else if (code == 0x68) {
            data.assign(size_t((int64(w) + 1) / 2 * 4 * h), 0);
            WriteYUY2(q, data.data());
        } else {
            const int64 stored = SHPRCalcRowBytes(w, SHPRGetBpp(code));
            data.assign(size_t(stored * h), 0);
            WriteBitmap(q, code, data.data());
            if (twiddle) {
                std::vector<uint8> twiddled(data.size(), 0);
                const int32 pixelBits = SHPRGetBpp(code) == 15 ? 16 : SHPRGetBpp(code);
                if (ShapeTwiddle(data.data(), stored, twiddled.data(), w, h, pixelBits, true))
                    data = std::move(twiddled);
            }
        }
    }
    const bool twiddled = twiddle && code != 0x68;
    record[0] = code;
    gputi(record.data() + 4, uint32(w), 2);
    gputi(record.data() + 6, uint32(h), 2);
    gputi(record.data() + 8, uint32(info.centerX), 2);
    gputi(record.data() + 10, uint32(info.centerY), 2);
    uint32 xWord = uint32(info.xPosition) & 0xFFF;
    xWord |= (f & kShapeFlagHeaderBit15) != 0 ? 0x8000 : 0;
    xWord |= (f & kShapeFlagHeaderBit14) != 0 ? 0x4000 : 0;
    xWord |= twiddled ? 0x2000 : 0;
    gputi(record.data() + 12, xWord, 2);
    gputi(record.data() + 14, uint32(info.yPosition) & 0xFFF, 2);
    record.insert(record.end(), data.begin(), data.end());
    return true;
}
