#include "gfx2d/images/image_bitmap.h"

#include <cstring>

#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace gfx2d {

tBitmapInfo ParseBitmapInfo(const uint8* header) {
    tBitmapInfo info;
    info.width = int32(load_le32(header + 4));
    info.height = int32(load_le32(header + 8));
    info.bitCount = load_le16(header + 14);
    info.compression = load_le32(header + 16);
    info.imageSize = load_le32(header + 20);
    info.colorsUsed = load_le32(header + 32);
    return info;
}

bool VerifyBitmap(const tBitmapInfo& info, bool allowRunLength) {
    if (info.compression != 0 && !(allowRunLength && info.compression == 1))
        return false;
    if (info.bitCount != 4 && info.bitCount != 8 && info.bitCount != 24)
        return false;
    if (info.height == INT32_MIN || info.width <= 0 || info.width > kImageMaxSide || info.Rows() == 0 ||
        info.Rows() > kImageMaxSide)
        return false;
    return int64(BitmapRowSize(info.width, info.bitCount)) * info.Rows() <= kImageMaxBytes;
}

uint32 BitmapRowSize(int32 width, uint32 bitCount) {
    const uint64 bytes = (uint64(uint32(width)) * bitCount + 7) / 8;
    return uint32((bytes + 3) & ~uint64(3));
}

uint32 BitmapUsedRowBytes(const tBitmapInfo& info) {
    return uint32((uint64(uint32(info.width)) * info.bitCount + 7) / 8);
}

uint32 BitmapPaletteEntries(const tBitmapInfo& info) {
    if (info.colorsUsed != 0)
        return info.colorsUsed;
    if (info.bitCount == 4)
        return 16;
    if (info.bitCount == 8)
        return 256;
    return 0;
}

bool DecodeRLE8(const uint8* in, size_t inSize, uint8* out, uint32 rowSize, uint32 rows, uint32 usedRowBytes,
                bool endOfLineEnds) {
    const uint64 size = uint64(rowSize) * rows;
    uint64 row = 0;
    uint64 column = 0;
    size_t at = 0;
    auto position = [&] { return row * rowSize + column; };
    while (at + 1 < inSize && position() < size) {
        const uint8 first = in[at];
        const uint8 second = in[at + 1];
        at += 2;
        if (first > 0) {
            const uint64 start = position();
            const uint64 n = start + first > size ? size - start : first;
            std::memset(out + start, second, size_t(n));
            column += first;
            continue;
        }
        if (second == 0) {
            ++row;
            column = 0;
            if (endOfLineEnds && row >= rows)
                return true;
        } else if (second == 1) {
            return true;
        } else if (second == 2) {
            if (at + 1 >= inSize)
                return false; // the offsets are missing
            column += in[at];
            row += in[at + 1];
            at += 2;
        } else {
            const size_t n = second;
            const size_t available = inSize - at < n ? inSize - at : n;
            const uint64 start = position();
            if (start < size) {
                const uint64 fit = start + available > size ? size - start : available;
                std::memcpy(out + start, in + at, size_t(fit));
            }
            if (available < n) { // the literal breaks off with the pairs
                column += available;
                break;
            }
            at += n + (n & 1);
            column += n;
        }
    }
    // Out of pairs, or the block is full: the picture is whole when its last row's pixels were
    // reached (its padding need not be).
    return position() >= size || row >= rows || (row + 1 == rows && column >= usedRowBytes);
}

namespace {

// The buffer rows a stored row goes to, top to bottom.
uint8* TargetRow(uint8* bits, int32 stride, const tBitmapInfo& info, int32 storedRow) {
    const int32 rows = info.Rows();
    const int32 y = info.TopDown() ? storedRow : rows - 1 - storedRow;
    return bits + int64(y) * stride;
}

template <typename tPixel, typename tConvert>
void ForEachPixel(uint8* bits, int32 stride, const tBitmapInfo& info, const uint8* rows, tConvert convert) {
    const uint32 rowSize = BitmapRowSize(info.width, info.bitCount);
    for (int32 r = 0; r < info.Rows(); ++r) {
        const uint8* src = rows + int64(r) * rowSize;
        auto* dst = reinterpret_cast<tPixel*>(TargetRow(bits, stride, info, r));
        for (int32 x = 0; x < info.width; ++x)
            dst[x] = tPixel(convert(src, x));
    }
}

} // namespace

bool TranslateBitmap(cIKWBuffer* buffer, const tBitmapInfo& info, const uint8* rows, const uint8 (*palette)[4],
                     const tBitmapTranslation& how, std::vector<uint32>& errors) {
    uint8* bits = buffer->GetColorSurfaceBits();
    const int32 stride = buffer->GetColorSurfaceStride();
    const uint32 depth = buffer->GetBitsPerPixel();
    if (bits == nullptr || int32(buffer->Width()) != info.width || int32(buffer->Height()) != info.Rows())
        return false;
    uint32 native[256];
    bool known[256] = {};
    auto entry = [&](uint8 index) {
        if (!known[index]) {
            native[index] = buffer->ConvertRGBValueToNative(palette[index][2], palette[index][1], palette[index][0]);
            known[index] = true;
        }
        return native[index];
    };
    if (info.bitCount == 4 && depth == 16) {
        ForEachPixel<uint16>(bits, stride, info, rows, [&](const uint8* src, int32 x) {
            return entry((x & 1) ? (src[x >> 1] & 0xF) : (src[x >> 1] >> 4));
        });
        return true;
    }
    if (info.bitCount == 8 && depth == 16) {
        ForEachPixel<uint16>(bits, stride, info, rows, [&](const uint8* src, int32 x) { return entry(src[x]); });
        return true;
    }
    if (info.bitCount == 8 && depth == 8) {
        ForEachPixel<uint8>(bits, stride, info, rows, [](const uint8* src, int32 x) { return src[x]; });
        return true;
    }
    if (info.bitCount == 8 && depth == 32 && how.allow8To32) {
        ForEachPixel<uint32>(bits, stride, info, rows, [&](const uint8* src, int32 x) { return entry(src[x]); });
        return true;
    }
    if (info.bitCount == 24 && depth == 16) {
        if (how.dither && buffer->GetColorType().type == cKWBufferColorType::kColorTypeARGB4444) {
            const uint32 rowSize = BitmapRowSize(info.width, 24);
            const uint8* first = info.TopDown() ? rows : rows + int64(info.Rows() - 1) * rowSize;
            const int32 step = info.TopDown() ? int32(rowSize) : -int32(rowSize);
            DitherToARGB4444(first, step, 3, bits, stride, info.width, info.Rows(), errors);
            return true;
        }
        ForEachPixel<uint16>(bits, stride, info, rows, [&](const uint8* src, int32 x) {
            return buffer->ConvertRGBValueToNative(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
        });
        return true;
    }
    if (info.bitCount == 24 && depth == 24 && how.allow24To24) {
        const uint32 rowSize = BitmapRowSize(info.width, 24);
        for (int32 r = 0; r < info.Rows(); ++r) {
            const uint8* src = rows + int64(r) * rowSize;
            uint8* dst = TargetRow(bits, stride, info, r);
            for (int32 x = 0; x < info.width; ++x) {
                dst[x * 3] = src[x * 3 + 2];
                dst[x * 3 + 1] = src[x * 3 + 1];
                dst[x * 3 + 2] = src[x * 3];
            }
        }
        return true;
    }
    if (info.bitCount == 24 && depth == 32) {
        ForEachPixel<uint32>(bits, stride, info, rows, [](const uint8* src, int32 x) {
            return 0xFF000000u + (uint32(src[x * 3 + 2]) << 16) + (uint32(src[x * 3 + 1]) << 8) + src[x * 3];
        });
        return true;
    }
    return false;
}

void DitherToARGB4444(const uint8* src, int32 srcStep, uint32 srcBytes, uint8* dst, int32 dstStride, int32 width,
                      int32 height, std::vector<uint32>& errors) {
    if (width <= 0 || height <= 0)
        return;
    errors.assign(size_t(2) * size_t(width + 2), 0);
    uint32* current = errors.data() + 1;
    uint32* next = errors.data() + 1 + width + 2;
    int32 d = 1;
    int32 start = 0;
    for (int32 y = 0; y < height; ++y) {
        const uint8* in = src + int64(y) * srcStep;
        auto* out = reinterpret_cast<uint16*>(dst + int64(y) * dstStride);
        const int32 last = d > 0 ? width - 1 : 0;
        current[start] = 0;
        next[start] = 0;
        next[start - d] = 0;
        for (int32 x = start;; x += d) {
            const uint8* p = in + int64(x) * srcBytes;
            const uint32 e = current[x];
            uint32 c[4]; // blue, green, red, alpha
            for (uint32 k = 0; k < 4; ++k) {
                const uint32 source = k < 3 ? p[k] : (srcBytes == 4 ? p[3] : 255);
                const uint32 corrected = source + (((e >> (8 * k)) & 0xFF) >> 4);
                c[k] = corrected > 255 ? 255 : corrected;
            }
            const uint32 alpha = srcBytes == 4 ? (c[3] >> 4) : 0xF;
            out[x] = uint16((alpha << 12) | ((c[2] >> 4) << 8) | ((c[1] >> 4) << 4) | (c[0] >> 4));
            const uint32 error = (c[0] & 15) | ((c[1] & 15) << 8) | ((c[2] & 15) << 16) |
                                 (srcBytes == 4 ? (c[3] & 15) << 24 : 0);
            current[x + d] += 7 * error;
            next[x + d] = error;
            next[x] += 5 * error;
            next[x - d] += 3 * error;
            if (x == last)
                break;
        }
        std::swap(current, next);
        d = -d;
        start = last;
    }
}

} // namespace gfx2d
