// The exhaustive-pair DXT1 encoder (see dravo_dxt_encoders.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ground/types.h"
#include "imagelib/codecs/dravo_dxt.h"
#include "imagelib/codecs/dravo_dxt_encoders.h"

namespace dxt_pairs {

// A colour reduced to 5-6-5, with whether its pixel is transparent.
struct Colour16 {
    int32 r = 0, g = 0, b = 0;
    bool transparent = false;
    uint32 Value() const { return uint32(r * 2048 + g * 32 + b); }
};

struct Palette {
    Colour16 colours[16];
    uint8 counts[16] = {};
    int32 size = 0;
    uint8 entryOf[16] = {}; // per pixel of the block
};

int32 Distance(const Colour16& x, const Colour16& y) {
    return std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b);
}

uint32 Noise(const Palette& p, const Colour16* chosen) {
    uint32 total = 0;
    for (int32 i = 0; i < p.size; ++i) {
        const int32 dr = 8 * (p.colours[i].r - chosen[i].r), dg = 4 * (p.colours[i].g - chosen[i].g),
                    db = 8 * (p.colours[i].b - chosen[i].b);
        total += uint32(p.counts[i]) * uint32(dr * dr + dg * dg + db * db);
    }
    return total;
}

int32 GetClosestEncoding(const Colour16& c0, const Colour16& c1, const Colour16& c2, const Colour16& c3,
                         const Colour16& colour) {
    if (Distance(c0, colour) <= Distance(c2, colour))
        return 0;
    if (Distance(c3, colour) > Distance(c2, colour))
        return 2;
    return Distance(c1, colour) > Distance(c3, colour) ? 3 : 1;
}

Colour16 Mix(const Colour16& p, const Colour16& q, bool nearP) {
    const auto third = [](int32 a, int32 b) { return ((2 * a + b) * 43690 + 21845) >> 17; };
    Colour16 c;
    c.r = nearP ? third(p.r, q.r) : third(q.r, p.r);
    c.g = nearP ? third(p.g, q.g) : third(q.g, p.g);
    c.b = nearP ? third(p.b, q.b) : third(q.b, p.b);
    return c;
}

} // namespace dxt_pairs

void CompressBlock(const ARGB* pixels, void* block, int32 stride, int32 width, int32 height, bool bigEndian) {
    using namespace dxt_pairs;
    uint8* out = static_cast<uint8*>(block);
    // A block is at most 4 x 4: larger sizes are cut to it, as the picture walker passes them.
    width = std::clamp(width, 0, 4);
    height = std::clamp(height, 0, 4);
    Palette p;
    bool transparent = false;
    for (int32 y = 0; y < height; ++y)
        for (int32 x = 0; x < width; ++x) {
            const ARGB& px = pixels[y * stride + x];
            Colour16 c;
            c.r = px.r >> 3;
            c.g = px.g >> 2;
            c.b = px.b >> 3;
            c.transparent = px.a < 64;
            transparent |= c.transparent;
            int32 e = 0;
            while (e < p.size && p.colours[e].Value() != c.Value())
                ++e;
            if (e == p.size)
                p.colours[p.size++] = c;
            ++p.counts[e];
            p.entryOf[y * 4 + x] = uint8(e);
        }
    uint32 c0 = 0, c1 = 0;
    uint8 codeOf[16] = {};
    if (p.size == 1) {
        c0 = p.colours[0].Value();
    } else if (p.size == 2) {
        const uint32 a = p.colours[0].Value(), b = p.colours[1].Value();
        const bool aFirst = transparent ? a < b : a > b;
        c0 = aFirst ? a : b;
        c1 = aFirst ? b : a;
        codeOf[0] = aFirst ? 0 : 1;
        codeOf[1] = aFirst ? 1 : 0;
    } else if (p.size > 2) {
        uint32 best = 0xFFFFFFFFu;
        Colour16 chosen[16];
        uint8 codes[16];
        for (int32 i = 0; i < p.size; ++i)
            for (int32 j = i + 1; j < p.size; ++j) {
                const bool iLarger = p.colours[i].Value() > p.colours[j].Value();
                const Colour16& hi = iLarger ? p.colours[i] : p.colours[j];
                const Colour16& lo = iLarger ? p.colours[j] : p.colours[i];
                const Colour16 c2 = Mix(hi, lo, true), c3 = Mix(hi, lo, false);
                if (!transparent) {
                    for (int32 e = 0; e < p.size; ++e) {
                        codes[e] = uint8(GetClosestEncoding(hi, lo, c2, c3, p.colours[e]));
                        const Colour16* options[4] = {&hi, &lo, &c2, &c3};
                        chosen[e] = *options[codes[e]];
                    }
                    const uint32 noise = Noise(p, chosen);
                    if (noise < best) {
                        best = noise;
                        c0 = hi.Value();
                        c1 = lo.Value();
                        std::memcpy(codeOf, codes, sizeof codes);
                    }
                }
                Colour16 middle;
                middle.r = (hi.r + lo.r) / 2;
                middle.g = (hi.g + lo.g) / 2;
                middle.b = (hi.b + lo.b) / 2;
                const Colour16* options[3] = {&lo, &hi, &middle};
                for (int32 e = 0; e < p.size; ++e) {
                    int32 pick = 0;
                    for (int32 k = 1; k < 3; ++k)
                        if (Distance(*options[k], p.colours[e]) < Distance(*options[pick], p.colours[e]))
                            pick = k;
                    codes[e] = uint8(pick);
                    chosen[e] = *options[pick];
                }
                const uint32 noise = Noise(p, chosen);
                if (noise < best) {
                    best = noise;
                    c0 = lo.Value();
                    c1 = hi.Value();
                    std::memcpy(codeOf, codes, sizeof codes);
                }
            }
    }
    DXT_putword(out, c0, bigEndian);
    DXT_putword(out + 2, c1, bigEndian);
    for (int32 y = 0; y < 4; ++y) {
        uint32 row = 0;
        for (int32 x = 0; x < 4; ++x) {
            const uint32 code = y < height && x < width ? codeOf[p.entryOf[y * 4 + x]] : 0;
            row |= code << (bigEndian ? 6 - 2 * x : 2 * x);
        }
        out[4 + y] = uint8(row);
    }
}

void DXT_encodeblocks(const ARGB* pixels, void* out, int32 width, int32 height) {
    auto* o = static_cast<uint8*>(out);
    for (int32 by = 0; by < height; by += 4)
        for (int32 bx = 0; bx < width; bx += 4, o += 8)
            CompressBlock(pixels + int64(by) * width + bx, o, width, std::min(4, width - bx),
                          std::min(4, height - by));
}

int64 DXT_streambytes(int64 blocks, uint32 flags) {
    return kDXTHeaderSize + blocks * ((flags & (kDXTEncodeDXT3 | kDXTEncodeDXT5)) != 0 ? 16 : 8);
}

int64 DXT_writestream(uint8* out, const ARGB* blocks, int64 size, uint32 flags) {
    const bool big = (flags & kDXTEncodeBigEndian) != 0;
    std::memset(out, 0, kDXTHeaderSize);
    DXT_putheader(out, big ? kDXTKindBigEndian : kDXTKindDXT1, uint32(size), 0);
    const int64 count = size / 64;
    for (int64 i = 0; i < count; ++i)
        CompressBlock(blocks + 16 * i, out + kDXTHeaderSize + 8 * i, 4, 4, 4, big);
    return kDXTHeaderSize + 8 * count;
}
