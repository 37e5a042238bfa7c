#include "imagelib/factory/dravo_pixel_copy.h"

#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace {

inline uint32 ArgbWord(const uint8* p) {
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | p[3];
}

inline void PutArgb(uint8* p, uint32 a, uint32 r, uint32 g, uint32 b) {
    p[0] = uint8(a);
    p[1] = uint8(r);
    p[2] = uint8(g);
    p[3] = uint8(b);
}

// Lane k of a packed error word (lane 0 alpha, 1 red, 2 green, 3 blue).
inline int32 Lane(uint32 word, int32 k) {
    return int32((word >> (8 * k)) & 0xFF);
}

inline int32 Clamp255(int32 v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

} // namespace

void PixelCopy32_16_8888_555(const uint8* src, uint16* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = ArgbWord(src + i * 4);
        dst[i] = uint16(((v >> 9) & 0x7C00) | ((v >> 6) & 0x3E0) | ((v >> 3) & 0x1F) | 0x8000);
    }
}

void PixelCopy32_16_8888_565(const uint8* src, uint16* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = ArgbWord(src + i * 4);
        dst[i] = uint16(((v >> 8) & 0xF800) | ((v >> 5) & 0x7E0) | ((v >> 3) & 0x1F));
    }
}

void PixelCopy32_16_8888_1555(const uint8* src, uint16* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = ArgbWord(src + i * 4);
        dst[i] = uint16(((v >> 16) & 0x8000) | ((v >> 9) & 0x7C00) | ((v >> 6) & 0x3E0) | ((v >> 3) & 0x1F));
    }
}

void PixelCopy32_16_8888_ARGB4444(const uint8* src, uint16* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = ArgbWord(src + i * 4);
        dst[i] = uint16(((v >> 16) & 0xF000) | ((v >> 12) & 0xF00) | ((v >> 8) & 0xF0) | ((v >> 4) & 0xF));
    }
}

void PixelCopy32_32_8888_8888(const uint8* src, uint32* dst, int32 count) {
    for (int32 i = 0; i < count; ++i)
        dst[i] = ArgbWord(src + i * 4);
}

void PixelCopy32_8_8888_Grey(const uint8* src, uint8* dst, int32 count) {
    for (int32 i = 0; i < count; ++i)
        dst[i] = DravoGreyLevel(src[i * 4 + 1], src[i * 4 + 2], src[i * 4 + 3]);
}

void PixelCopy16_32_555_8888(const uint16* src, uint8* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = src[i];
        PutArgb(dst + i * 4, 0xFF, ((v >> 10) & 0x1F) * 255 / 31, ((v >> 5) & 0x1F) * 255 / 31, (v & 0x1F) * 255 / 31);
    }
}

void PixelCopy16_32_565_8888(const uint16* src, uint8* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = src[i];
        PutArgb(dst + i * 4, 0xFF, ((v >> 11) & 0x1F) * 255 / 31, ((v >> 5) & 0x3F) * 255 / 63, (v & 0x1F) * 255 / 31);
    }
}

void PixelCopy16_32_1555_8888(const uint16* src, uint8* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = src[i];
        PutArgb(dst + i * 4, (v & 0x8000) ? 0xFF : 0, ((v >> 10) & 0x1F) * 255 / 31, ((v >> 5) & 0x1F) * 255 / 31,
                (v & 0x1F) * 255 / 31);
    }
}

void PixelCopy16_32_ARGB4444_8888(const uint16* src, uint8* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = src[i];
        PutArgb(dst + i * 4, ((v >> 12) & 0xF) * 255 / 15, ((v >> 8) & 0xF) * 255 / 15, ((v >> 4) & 0xF) * 255 / 15,
                (v & 0xF) * 255 / 15);
    }
}

void PixelCopy32_32_8888_ARGB(const uint32* src, uint8* dst, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = src[i];
        PutArgb(dst + i * 4, v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
}

void DravoDitherToARGB4444(const uint8* src, int32 srcRowBytes, uint8* dst, int32 stride, int32 width,
                           int32 height, std::vector<uint32>& errors) {
    if (width <= 0 || height <= 0)
        return;
    errors.assign(size_t(2) * size_t(width + 2), 0);
    uint32* a = errors.data() + 1;
    uint32* b = errors.data() + 1 + width + 2;
    for (int32 i = 0; i < width; ++i)
        a[i] = 0x48484848u;
    const int32 rowStep = stride & ~1;
    int32 d = 1;
    int32 start = 0;
    for (int32 y = 0; y < height; ++y) {
        const uint8* in = src + int64(y) * srcRowBytes;
        auto* out = reinterpret_cast<uint16*>(dst + int64(y) * rowStep);
        const int32 last = d > 0 ? width - 1 : 0;
        // The next row's words that this row adds to before it sets them start from nothing, so
        // errors of two rows back cannot pile up in them.
        b[start] = 0;
        b[start - d] = 0;
        const uint32 firstAlpha = in[start * 4] & 0xF;
        a[start] += 7 * firstAlpha;
        b[start] += firstAlpha;
        uint32 e = 0;
        for (int32 i = start;; i += d) {
            const uint8* p = in + i * 4;
            const uint32 carried = a[i];
            int32 c[4];
            for (int32 k = 0; k < 4; ++k)
                c[k] = Clamp255(int32(p[k]) + (Lane(carried, k) >> 4) - 8);
            out[i] = uint16(((c[0] >> 4) << 12) | ((c[1] >> 4) << 8) | ((c[2] >> 4) << 4) | (c[3] >> 4));
            e = uint32(c[0] & 0xF) | (uint32(c[1] & 0xF) << 8) | (uint32(c[2] & 0xF) << 16) |
                (uint32(c[3] & 0xF) << 24);
            a[i + d] += 7 * e;
            b[i + d] = e;
            b[i] += 5 * e;
            b[i - d] += 3 * e;
            if (i == last)
                break;
        }
        b[last] += 3 * e;
        std::swap(a, b);
        d = -d;
        start = last;
    }
}

bool BufferHasAlpha(cIKWBuffer* buffer, bool scan) {
    if (buffer == nullptr)
        return false;
    const uint32 type = buffer->GetColorType().type;
    if (type != cKWBufferColorType::kColorTypeARGB1555 && type != cKWBufferColorType::kColorTypeARGB4444 &&
        type != cKWBufferColorType::kColorTypeARGB8888)
        return false;
    if (!scan)
        return true;
    if (!buffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockEngine))
        return false;
    bool found = false;
    const int32 width = int32(buffer->Width());
    const int32 height = int32(buffer->Height());
    for (int32 y = 0; y < height && !found; ++y)
        for (int32 x = 0; x < width && !found; ++x) {
            const uint32 v = buffer->GetPixel(x, y);
            uint32 alpha = 255;
            if (type == cKWBufferColorType::kColorTypeARGB8888)
                alpha = v >> 24;
            else if (type == cKWBufferColorType::kColorTypeARGB4444)
                alpha = (v & 0xF000) == 0xF000 ? 255 : 0;
            else
                alpha = (v & 0x8000) ? 255 : 0;
            found = alpha < 255;
        }
    buffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockEngine);
    return found;
}
