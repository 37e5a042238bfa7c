#include "imagelib/codecs/dravo_idec.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "ground/types.h"
#include "imagelib/codecs/dravo_idec_tables.h"

namespace dravo_idec {

constexpr uint32 kEndMarker = 0x00000134;

// ---- bit reading ----

class cBitReader {
public:
    cBitReader(const uint8* data, int64 bytes) : mData(data), mBits(bytes * 8) {}
    // The next n bits (n <= 24) without taking them; bits past the end read as 0.
    uint32 Peek(int32 n) const {
        uint32 v = 0;
        for (int32 i = 0; i < n; ++i) {
            const int64 at = mPos + i;
            const uint32 bit = at < mBits ? (mData[at >> 3] >> (7 - (at & 7))) & 1 : 0;
            v = (v << 1) | bit;
        }
        return v;
    }
    uint32 Take(int32 n) {
        const uint32 v = Peek(n);
        mPos += n;
        return v;
    }
    bool Overrun() const { return mPos > mBits; }

private:
    const uint8* mData;
    int64 mBits;
    int64 mPos = 0;
};

// A code table looked up by the next `width` bits: per index the code's length (0: none) and
// its meaning.
struct tLookup {
    int32 width;
    std::vector<tIdecCode> slots;
};

tLookup MakeLookup(const tIdecCode* codes, int32 count, int32 width) {
    tLookup t{width, std::vector<tIdecCode>(size_t(1) << width, tIdecCode{0, 0, 0, 0})};
    for (int32 i = 0; i < count; ++i) {
        const tIdecCode& c = codes[i];
        const int32 spare = width - c.length;
        for (uint32 tail = 0; tail < (1u << spare); ++tail)
            t.slots[(uint32(c.bits) << spare) | tail] = c;
    }
    return t;
}

const tLookup& DcLumaLookup() {
    static const tLookup t = MakeLookup(kIdecDcLuma, 12, 9);
    return t;
}
const tLookup& DcChromaLookup() {
    static const tLookup t = MakeLookup(kIdecDcChroma, 12, 10);
    return t;
}
const tLookup& CoefficientLookup() {
    static const tLookup t = MakeLookup(kIdecCoefficients, kIdecCoefficientCount, 16);
    return t;
}
const tLookup& AddressLookup() {
    static const tLookup t = MakeLookup(kIdecAddressIncrements, 33, 11);
    return t;
}

// Decodes one code of the table; false when the bits match none.
bool Decode(cBitReader& in, const tLookup& t, tIdecCode& out) {
    out = t.slots[in.Peek(t.width)];
    if (out.length == 0)
        return false;
    in.Take(out.length);
    return true;
}

// ---- inverse transform (Chen-Wang) ----
// Worked in 64 bits: damaged coefficients cannot overflow, and sound ones give the 32-bit results.

constexpr int32 W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;

inline int32 Clip256(int64 v) {
    return int32(v < -256 ? -256 : v > 255 ? 255 : v);
}

void IdctRow(int32* b) {
    int64 x1 = int64(b[4]) << 11, x2 = b[6], x3 = b[2], x4 = b[1], x5 = b[7], x6 = b[5], x7 = b[3];
    if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
        const int32 v = b[0] * 8;
        for (int i = 0; i < 8; ++i)
            b[i] = v;
        return;
    }
    int64 x0 = (int64(b[0]) << 11) + 128;
    int64 x8 = W7 * (x4 + x5);
    x4 = x8 + (W1 - W7) * x4;
    x5 = x8 - (W1 + W7) * x5;
    x8 = W3 * (x6 + x7);
    x6 = x8 - (W3 - W5) * x6;
    x7 = x8 - (W3 + W5) * x7;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2);
    x2 = x1 - (W2 + W6) * x2;
    x3 = x1 + (W2 - W6) * x3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    b[0] = int32((x7 + x1) >> 8);
    b[1] = int32((x3 + x2) >> 8);
    b[2] = int32((x0 + x4) >> 8);
    b[3] = int32((x8 + x6) >> 8);
    b[4] = int32((x8 - x6) >> 8);
    b[5] = int32((x0 - x4) >> 8);
    b[6] = int32((x3 - x2) >> 8);
    b[7] = int32((x7 - x1) >> 8);
}

void IdctColumn(int32* b) {
    int64 x1 = int64(b[8 * 4]) << 8, x2 = b[8 * 6], x3 = b[8 * 2], x4 = b[8 * 1], x5 = b[8 * 7], x6 = b[8 * 5],
          x7 = b[8 * 3];
    if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
        const int32 v = Clip256((int64(b[0]) + 32) >> 6);
        for (int i = 0; i < 8; ++i)
            b[8 * i] = v;
        return;
    }
    int64 x0 = (int64(b[0]) << 8) + 8192;
    int64 x8 = W7 * (x4 + x5) + 4;
    x4 = (x8 + (W1 - W7) * x4) >> 3;
    x5 = (x8 - (W1 + W7) * x5) >> 3;
    x8 = W3 * (x6 + x7) + 4;
    x6 = (x8 - (W3 - W5) * x6) >> 3;
    x7 = (x8 - (W3 + W5) * x7) >> 3;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2) + 4;
    x2 = (x1 - (W2 + W6) * x2) >> 3;
    x3 = (x1 + (W2 - W6) * x3) >> 3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    b[8 * 0] = Clip256((x7 + x1) >> 14);
    b[8 * 1] = Clip256((x3 + x2) >> 14);
    b[8 * 2] = Clip256((x0 + x4) >> 14);
    b[8 * 3] = Clip256((x8 + x6) >> 14);
    b[8 * 4] = Clip256((x8 - x6) >> 14);
    b[8 * 5] = Clip256((x0 - x4) >> 14);
    b[8 * 6] = Clip256((x3 - x2) >> 14);
    b[8 * 7] = Clip256((x7 - x1) >> 14);
}

void Idct(int32* block) {
    for (int i = 0; i < 8; ++i)
        IdctRow(block + 8 * i);
    for (int i = 0; i < 8; ++i)
        IdctColumn(block + i);
}

// One block's coefficients; false when its codes are out of place.
bool DecodeBlock(cBitReader& in, bool chroma, int32& predictor, int32 scale, int32* block) {
    std::memset(block, 0, 64 * sizeof(int32));
    tIdecCode c;
    if (!Decode(in, chroma ? DcChromaLookup() : DcLumaLookup(), c))
        return false;
    const int32 size = c.run;
    int32 diff = 0;
    if (size > 0) {
        const int32 v = int32(in.Take(size));
        diff = (v >> (size - 1)) != 0 ? v : v - (1 << size) + 1;
    }
    predictor += diff;
    if (predictor < -256 || predictor > 255) // no 8-bit sample has such a mean
        return false;
    block[0] = predictor * 8;
    int32 position = 0;
    for (;;) {
        if (in.Overrun())
            return false;
        int32 run, level;
        if (in.Peek(2) == 2) { // end of block
            in.Take(2);
            return true;
        }
        if (in.Peek(6) == 1) { // escape
            in.Take(6);
            run = int32(in.Take(6));
            level = int32(in.Take(8));
            if (level == 0)
                level = int32(in.Take(8));
            else if (level == 128)
                level = int32(in.Take(8)) - 256;
            else if (level > 128)
                level -= 256;
            if (level == 0)
                return false;
        } else {
            if (!Decode(in, CoefficientLookup(), c))
                return false;
            run = c.run;
            level = in.Take(1) != 0 ? -int32(c.level) : int32(c.level);
        }
        position += run + 1;
        if (position > 63)
            return false;
        const int32 natural = kIdecZigzag[position];
        int32 v = (std::abs(level) * scale * kIdecIntraMatrix[natural]) >> 3;
        if (level < 0)
            v = -v;
        block[natural] = v > 2047 ? 2047 : v < -2048 ? -2048 : v;
    }
}

inline uint8 Clamp255(int32 v) {
    return uint8(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Colour of one macroblock from its six decoded blocks.
void YuvToRgb(const int32 (*blocks)[64], ARGB* out, int64 stride) {
    for (int32 y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<ARGB*>(reinterpret_cast<uint8*>(out) + y * stride);
        for (int32 x = 0; x < 16; ++x) {
            const int32 luma = blocks[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8];
            const int32 cb = blocks[4][(y / 2) * 8 + x / 2], cr = blocks[5][(y / 2) * 8 + x / 2];
            const int32 t = 76284 * (luma + 111);
            row[x] = ARGB{255, Clamp255((t + 104595 * cr + 32768) >> 16),
                          Clamp255((t - 25625 * cb - 53281 * cr + 32768) >> 16), Clamp255((t + 132252 * cb + 32768) >> 16)};
        }
    }
}

// ---- encoding ----

class cBitWriter {
public:
    cBitWriter(uint8* out, int64 capacity) : mOut(out), mCapacity(capacity) {}
    void Put(uint32 value, int32 count) {
        for (int32 i = count - 1; i >= 0; --i) {
            mAcc = uint32(mAcc << 1) | ((value >> i) & 1);
            if (++mFill == 8)
                Flush();
        }
    }
    void AlignWithZeros() {
        while (mFill != 0)
            Put(0, 1);
    }
    void Byte(uint8 b) { Put(b, 8); }
    int64 Position() const { return mPos; }
    bool Overflowed() const { return mOverflow; }

private:
    void Flush() {
        if (mPos < mCapacity)
            mOut[mPos] = uint8(mAcc);
        else
            mOverflow = true;
        ++mPos;
        mAcc = 0;
        mFill = 0;
    }
    uint8* mOut;
    int64 mCapacity;
    int64 mPos = 0;
    uint32 mAcc = 0;
    int32 mFill = 0;
    bool mOverflow = false;
};

// The forward DCT of Arai, Agui and Nakajima on 8 values `step` apart.
void Aan(float* d, int32 step) {
    constexpr float a1 = 0.707106781f, a2 = 0.541196100f, a3 = 1.306562965f, a4 = 0.382683433f;
    const float tmp0 = d[0] + d[7 * step], tmp7 = d[0] - d[7 * step];
    const float tmp1 = d[step] + d[6 * step], tmp6 = d[step] - d[6 * step];
    const float tmp2 = d[2 * step] + d[5 * step], tmp5 = d[2 * step] - d[5 * step];
    const float tmp3 = d[3 * step] + d[4 * step], tmp4 = d[3 * step] - d[4 * step];
    float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    d[0] = tmp10 + tmp11;
    d[4 * step] = tmp10 - tmp11;
    const float z1 = (tmp12 + tmp13) * a1;
    d[2 * step] = tmp13 + z1;
    d[6 * step] = tmp13 - z1;
    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    const float z5 = (tmp10 - tmp12) * a4;
    const float z2 = a2 * tmp10 + z5;
    const float z4 = a3 * tmp12 + z5;
    const float z3 = tmp11 * a1;
    const float z11 = tmp7 + z3, z13 = tmp7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

struct tPrescale {
    float v[64];
    tPrescale() {
        const double pi = 3.14159265358979323846;
        for (int u = 0; u < 8; ++u)
            for (int k = 0; k < 8; ++k) {
                const double su = u == 0 ? 1 / std::sqrt(8.0) : 1 / (4 * std::cos(u * pi / 16));
                const double sk = k == 0 ? 1 / std::sqrt(8.0) : 1 / (4 * std::cos(k * pi / 16));
                v[u * 8 + k] = float(su * sk);
            }
    }
};

void ForwardDct(const float* samples, int32* out) {
    static const tPrescale prescale;
    float d[64];
    std::memcpy(d, samples, sizeof d);
    for (int i = 0; i < 8; ++i)
        Aan(d + i, 8); // columns
    for (int i = 0; i < 8; ++i)
        Aan(d + 8 * i, 1); // rows
    for (int i = 0; i < 64; ++i)
        out[i] = int32(d[i] * prescale.v[i] + 0.5f);
}

void Quantize(const int32* f, int32 quality, int32* levels) {
    levels[0] = f[0] >= 0 ? (f[0] + 4) / 8 : -((4 - f[0]) / 8);
    const int32 m = 2 * quality;
    for (int i = 1; i < 64; ++i) {
        const int32 w = kIdecIntraMatrix[i];
        int32 y = (32 * std::abs(f[i]) + w / 2) / w;
        y = (y + (3 * m + 2) / 4) / (2 * m);
        if (y > 255)
            y = 255;
        levels[i] = f[i] < 0 ? -y : y;
    }
}

const tIdecCode* FindCoefficientCode(int32 run, int32 level) {
    static const auto table = [] {
        std::vector<const tIdecCode*> t(32 * 41, nullptr);
        for (int32 i = 0; i < kIdecCoefficientCount; ++i)
            t[size_t(kIdecCoefficients[i].run * 41 + kIdecCoefficients[i].level)] = &kIdecCoefficients[i];
        return t;
    }();
    if (run > 31 || level > 40)
        return nullptr;
    return table[size_t(run * 41 + level)];
}

void PutBlock(cBitWriter& out, const int32* levels, bool chroma, int32& predictor) {
    int32 diff = levels[0] - predictor;
    predictor = levels[0];
    int32 size = 0;
    for (int32 a = std::abs(diff); a != 0; a >>= 1)
        ++size;
    if (size > 8) { // cannot happen for samples of 8 bits; kept within the codes
        size = 8;
        diff = diff < 0 ? -255 : 255;
    }
    const tIdecCode& dc = chroma ? kIdecDcChroma[size] : kIdecDcLuma[size];
    out.Put(dc.bits, dc.length);
    if (size > 0)
        out.Put(uint32(diff < 0 ? diff + (1 << size) - 1 : diff), size);
    int32 run = 0;
    for (int32 i = 1; i < 64; ++i) {
        const int32 level = levels[kIdecZigzag[i]];
        if (level == 0) {
            ++run;
            continue;
        }
        const int32 magnitude = std::abs(level);
        if (const tIdecCode* c = FindCoefficientCode(run, magnitude)) {
            out.Put(c->bits, c->length);
            out.Put(level < 0 ? 1 : 0, 1);
        } else {
            out.Put(1, 6);
            out.Put(uint32(run), 6);
            if (magnitude < 128)
                out.Put(uint32(level) & 0xFF, 8);
            else {
                out.Put(level > 0 ? 0x00 : 0x80, 8);
                out.Put(uint32(level) & 0xFF, 8);
            }
        }
        run = 0;
    }
    out.Put(2, 2); // end of block
}

} // namespace dravo_idec

int32 IDEC_is(const void* coded) {
    const auto* b = static_cast<const uint8*>(coded);
    return b != nullptr && b[0] == 'M' && b[1] == 'G' ? 1 : 0;
}

int64 IDEC_length(const void* coded) {
    return int64(load_be32(static_cast<const uint8*>(coded) + 4) >> 12);
}

int32 IDEC_info(const void* coded, int32* width, int32* height, int32* alphabits, int32* quality, int32* length) {
    if (!IDEC_is(coded))
        return 0;
    const auto* b = static_cast<const uint8*>(coded);
    const uint32 d = load_be32(b + 4);
    if (width != nullptr)
        *width = b[2] * 16;
    if (height != nullptr)
        *height = b[3] * 16;
    if (alphabits != nullptr)
        *alphabits = (d & 1) == 0 ? 0 : ((d >> 10) & 3) != 0 ? 4 : 8;
    if (quality != nullptr)
        *quality = (b[8] >> 1) & 0x1F;
    if (length != nullptr)
        *length = int32(d >> 12);
    return 1;
}

int64 IDEC_encodebound(int32 width, int32 height) {
    const int64 pw = (int64(width) + 15) / 16 * 16, ph = (int64(height) + 15) / 16 * 16;
    // Six blocks of at most 64 escapes of 28 bits and a DC code each macroblock, the plane, the rest.
    return pw * ph / 256 * 6 * (64 * 28 + 32) / 8 + pw * ph + 64;
}

int32 IDEC_encode(const ARGB* pixels, void* out, int64 capacity, int32 width, int32 height, int64 stride,
                  int32 flags, int32 quality, int32 alphamode) {
    using namespace dravo_idec;
    if (pixels == nullptr || out == nullptr || width < 1 || height < 1 || width > kIDECMaxSide ||
        height > kIDECMaxSide || quality < 1 || quality > 31 || capacity < kIDECHeaderSize)
        return 0;
    const int32 mbw = (width + 15) / 16, mbh = (height + 15) / 16;
    auto* bytes = static_cast<uint8*>(out);
    cBitWriter bits(bytes + kIDECHeaderSize, capacity - kIDECHeaderSize);
    const auto pixel = [&](int32 x, int32 y) -> const ARGB& {
        x = x < width ? x : width - 1;
        y = y < height ? y : height - 1;
        return *reinterpret_cast<const ARGB*>(reinterpret_cast<const uint8*>(pixels) + y * stride + x * 4);
    };
    int32 predictors[3] = {0, 0, 0};
    bool first = true;
    for (int32 mx = 0; mx < mbw; ++mx)
        for (int32 my = 0; my < mbh; ++my) {
            float luma[4][64];
            float cb[64] = {}, cr[64] = {};
            for (int32 y = 0; y < 16; ++y)
                for (int32 x = 0; x < 16; ++x) {
                    const ARGB& p = pixel(mx * 16 + x, my * 16 + y);
                    const float r = p.r, g = p.g, b = p.b;
                    const float yy = 0.299f * r + 0.587f * g + 0.114f * b;
                    luma[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8] =
                        float(int32(0.85546875f * yy + 16.5f - 128.0f + 0.5f));
                    const float sb = float(int32(0.875f * (0.5f / (1.0f - 0.114f)) * (b - yy) + 0.5f));
                    const float sr = float(int32(0.875f * (0.5f / (1.0f - 0.299f)) * (r - yy) + 0.5f));
                    cb[(y / 2) * 8 + x / 2] += sb * 0.25f;
                    cr[(y / 2) * 8 + x / 2] += sr * 0.25f;
                }
            if (first) {
                bits.Put(1, 2); // intra with quantiser: 01
                bits.Put(uint32(quality), 5);
                first = false;
            } else {
                bits.Put(1, 1); // address increment 1
                bits.Put(1, 1); // intra
            }
            int32 f[64], levels[64];
            for (int32 i = 0; i < 6; ++i) {
                const float* samples = i < 4 ? luma[i] : i == 4 ? cb : cr;
                ForwardDct(samples, f);
                Quantize(f, quality, levels);
                PutBlock(bits, levels, i >= 4, predictors[i < 4 ? 0 : i - 3]);
            }
        }
    bits.AlignWithZeros();
    for (int32 i = 3; i >= 0; --i)
        bits.Byte(uint8(kEndMarker >> (8 * i)));
    while ((bits.Position() + kIDECHeaderSize) % 16 != 0)
        bits.Byte(0);
    if ((flags & 1) != 0 && (alphamode == 0 || alphamode == 1)) {
        const int32 pw = mbw * 16, ph = mbh * 16;
        for (int32 y = 0; y < ph; ++y)
            for (int32 x = 0; x < pw; x += alphamode == 0 ? 1 : 2) {
                if (alphamode == 0)
                    bits.Byte(pixel(x, y).a);
                else
                    bits.Byte(uint8((pixel(x, y).a & 0xF0) | (pixel(x + 1, y).a >> 4)));
            }
    }
    for (int32 i = 0; i < 16; ++i)
        bits.Byte(0);
    const int64 length = bits.Position() + kIDECHeaderSize;
    if (bits.Overflowed() || length > kIDECMaxLength)
        return 0;
    bytes[0] = 'M';
    bytes[1] = 'G';
    bytes[2] = uint8(mbw);
    bytes[3] = uint8(mbh);
    store_be32(bytes + 4, uint32(length) << 12 | uint32(alphamode & 3) << 10 | uint32(quality & 31) << 5 |
                              uint32(flags & 31));
    return int32(length);
}

int32 IDEC_decode(ARGB* out, int64 stride, const void* coded, int32 width, int32 height, int32 /*mode*/,
                  int64 codedBytes) {
    using namespace dravo_idec;
    if (coded == nullptr || out == nullptr || codedBytes < kIDECHeaderSize || !IDEC_is(coded) || width < 1 ||
        height < 1 || width > kIDECMaxSide || height > kIDECMaxSide)
        return 0;
    const auto* b = static_cast<const uint8*>(coded);
    const int32 mbw = (width + 15) / 16, mbh = (height + 15) / 16;
    const int64 length = IDEC_length(b);
    if (b[2] != mbw || b[3] != mbh || length < kIDECHeaderSize || length > codedBytes)
        return 0;
    const uint32 descriptor = load_be32(b + 4);
    const bool hasPlane = (descriptor & 1) != 0;
    const int32 alphamode = int32((descriptor >> 10) & 3);
    const int64 pw = int64(mbw) * 16, ph = int64(mbh) * 16;
    const int64 planeBytes = !hasPlane ? 0 : alphamode == 0 ? pw * ph : alphamode == 1 ? pw * ph / 2 : 0;
    const int64 codedEnd = length - 16 - planeBytes;
    if (codedEnd < kIDECHeaderSize)
        return 0;
    cBitReader in(b + kIDECHeaderSize, codedEnd - kIDECHeaderSize);
    int32 predictors[3] = {0, 0, 0};
    int32 scale = 6;
    int32 blocks[6][64];
    for (int32 mx = 0; mx < mbw; ++mx)
        for (int32 my = 0; my < mbh; ++my) {
            if (in.Take(1) == 0) {
                if (in.Take(1) == 0)
                    return 0;
                scale = int32(in.Take(5));
                if (scale == 0)
                    return 0;
            }
            for (int32 i = 0; i < 6; ++i) {
                if (!DecodeBlock(in, i >= 4, predictors[i < 4 ? 0 : i - 3], scale, blocks[i]))
                    return 0;
                Idct(blocks[i]);
            }
            if (in.Overrun())
                return 0;
            YuvToRgb(blocks, reinterpret_cast<ARGB*>(reinterpret_cast<uint8*>(out) + my * 16 * stride) + mx * 16, stride);
            if (mx != mbw - 1 || my != mbh - 1) {
                tIdecCode c;
                if (!Decode(in, AddressLookup(), c))
                    return 0;
            }
        }
    if (in.Overrun())
        return 0;
    if (planeBytes > 0) {
        const uint8* plane = b + codedEnd;
        for (int64 y = 0; y < ph; ++y) {
            auto* row = reinterpret_cast<ARGB*>(reinterpret_cast<uint8*>(out) + y * stride);
            for (int64 x = 0; x < pw; ++x)
                row[x].a = alphamode == 0 ? plane[y * pw + x]
                                          : uint8(((plane[(y * pw + x) / 2] >> ((x & 1) == 0 ? 4 : 0)) & 0xF) * 17);
        }
    }
    return 1;
}
