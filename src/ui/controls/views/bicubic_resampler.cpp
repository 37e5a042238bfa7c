#include "ui/controls/views/bicubic_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx2d/interfaces/kw_buffer_interface.h"

namespace nKWResample {

namespace {

constexpr uint32 kLockPixels = 0x8040;
constexpr int32 kOne = 16384; // 1.0 in 2.14

float CubicKernel(float x) {
    x = std::fabs(x);
    if (x < 1.0f)
        return 1.5f * x * x * x - 2.5f * x * x + 1.0f;
    if (x < 2.0f)
        return -0.5f * x * x * x + 2.5f * x * x - 4.0f * x + 2.0f;
    return 0.0f;
}

// Byte-for-byte access needs 32-bit pixels whose four bytes are the four channels.
bool IsDirect32(cIKWBuffer* b) {
    const cKWBufferColorType t = b->GetColorType();
    return t.bitsPerPixel == 32 &&
           (t.type == cKWBufferColorType::kColorTypeARGB8888 || t.type == cKWBufferColorType::kColorTypeXRGB8888);
}

// One source row as ARGB words (each word's bytes are its channels).
void ReadRow(cIKWBuffer* b, bool direct, int32 y, uint32* out) {
    const uint32 w = b->Width();
    if (direct) {
        std::memcpy(out, b->GetColorSurfaceBits() + intptr_t(y) * b->GetColorSurfaceStride(), size_t(w) * 4);
        return;
    }
    for (uint32 x = 0; x < w; ++x) {
        uint8 r = 0, g = 0, bl = 0, a = 0;
        b->ConvertNativeValueToRGBA(b->GetPixel(int32(x), y), r, g, bl, a);
        out[x] = (uint32(a) << 24) | (uint32(r) << 16) | (uint32(g) << 8) | bl;
    }
}

// RGB555 and XRGB8888 have no alpha: their pixels take the colour with the unused top bits set, as
// every other path writes them (the texture cache uploads 555 as 1555 and some paths read x888 as
// 8888, so a source pixel's low alpha carried over would be drawn transparent).
bool HasUnusedTopBits(cIKWBuffer* b) {
    const uint32 type = b->GetColorType().type;
    return type == cKWBufferColorType::kColorTypeRGB555 || type == cKWBufferColorType::kColorTypeXRGB8888;
}

void WriteRow(cIKWBuffer* b, bool direct, bool opaque, int32 y, const uint32* row) {
    const uint32 w = b->Width();
    if (direct) {
        uint8* out = b->GetColorSurfaceBits() + intptr_t(y) * b->GetColorSurfaceStride();
        if (!opaque) {
            std::memcpy(out, row, size_t(w) * 4);
            return;
        }
        for (uint32 x = 0; x < w; ++x) {
            const uint32 p = row[x] | 0xff000000u;
            std::memcpy(out + size_t(x) * 4, &p, 4);
        }
        return;
    }
    for (uint32 x = 0; x < w; ++x) {
        const uint32 p = row[x];
        b->SetPixel(int32(x), y,
                    opaque ? b->ConvertRGBValueToNative(uint8(p >> 16), uint8(p >> 8), uint8(p))
                           : b->ConvertRGBAValueToNative(uint8(p >> 16), uint8(p >> 8), uint8(p), uint8(p >> 24)));
    }
}

inline uint8 ToChannel(int32 sum) {
    const int32 v = (sum + 8192) >> 14;
    return uint8(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Where each destination sample of one axis reads: its tap indexes (limited to the source) and
// its weights, `taps` of each per sample.
struct AxisPlan {
    uint32 taps = 0;
    std::vector<int32> index;  // limited indexes, taps per sample
    std::vector<int32> weight; // taps per sample
};

AxisPlan PlanAxis(uint32 sourceSize, uint32 destSize) {
    AxisPlan plan;
    const float scale = float(destSize) / float(sourceSize);
    const float f = std::min(scale, 1.0f);
    plan.taps = TapCount(scale);
    const int64 taps = plan.taps;
    std::vector<std::vector<int32>> phases(16);
    for (uint32 p = 0; p < 16; ++p)
        phases[p] = PhaseWeights(f, plan.taps, p);
    const int64 step = int64(65536.0f / scale);
    const int64 start = step / 2 - 0x8000 - (taps / 2 - 1) * 65536;
    plan.index.resize(size_t(destSize) * plan.taps);
    plan.weight.resize(size_t(destSize) * plan.taps);
    for (uint32 i = 0; i < destSize; ++i) {
        const int64 position = start + int64(i) * step;
        const int64 first = position >> 16; // floor, also for positions left of the source
        const uint32 phase = uint32((position >> 12) & 15);
        for (uint32 k = 0; k < plan.taps; ++k) {
            const int64 at = std::clamp<int64>(first + k, 0, int64(sourceSize) - 1);
            plan.index[size_t(i) * plan.taps + k] = int32(at);
            plan.weight[size_t(i) * plan.taps + k] = phases[phase][k];
        }
    }
    return plan;
}

// One row through the horizontal filter: bytes of `in` (4 channels a pixel) into `out`.
void FilterRow(const AxisPlan& plan, const uint8* in, uint8* out, uint32 destWidth) {
    const uint32 taps = plan.taps;
    const int32* index = plan.index.data();
    const int32* weight = plan.weight.data();
    for (uint32 i = 0; i < destWidth; ++i, index += taps, weight += taps) {
        int32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (uint32 k = 0; k < taps; ++k) {
            const uint8* p = in + size_t(index[k]) * 4;
            const int32 w = weight[k];
            s0 += p[0] * w;
            s1 += p[1] * w;
            s2 += p[2] * w;
            s3 += p[3] * w;
        }
        out[4 * i] = ToChannel(s0);
        out[4 * i + 1] = ToChannel(s1);
        out[4 * i + 2] = ToChannel(s2);
        out[4 * i + 3] = ToChannel(s3);
    }
}

} // namespace

uint32 TapCount(float scale) {
    const float f = std::min(scale, 1.0f);
    uint32 taps = uint32(std::ceil(4.0f / f));
    return taps + (taps & 1);
}

std::vector<int32> PhaseWeights(float f, uint32 taps, uint32 phase) {
    std::vector<float> samples(taps);
    const float x0 = -f * float(int32(taps / 2) - 1) - float(phase) * f / 16.0f;
    float total = 0.0f;
    for (uint32 k = 0; k < taps; ++k) {
        samples[k] = CubicKernel(x0 + float(k) * f);
        total += samples[k];
    }
    std::vector<int32> weights(taps);
    int32 sum = 0;
    for (uint32 k = 0; k < taps; ++k) {
        weights[k] = int32(samples[k] * (float(kOne) / total));
        sum += weights[k];
    }
    // What truncation lost is handed out from the first weight on, each share rounded away from
    // zero, so that the weights sum to exactly 1.0.
    int32 difference = kOne - sum;
    for (uint32 k = 0; k < taps && difference != 0; ++k) {
        const int32 remaining = int32(taps - k);
        const int32 share = difference > 0 ? (difference + remaining - 1) / remaining
                                           : -((-difference + remaining - 1) / remaining);
        weights[k] += share;
        difference -= share;
    }
    return weights;
}

bool Resample(cIKWBuffer* destination, cIKWBuffer* source) {
    if (destination == nullptr || source == nullptr)
        return false;
    const uint32 sw = source->Width(), sh = source->Height();
    const uint32 dw = destination->Width(), dh = destination->Height();
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return false;
    if (!source->Lock(kLockPixels))
        return false;
    if (!destination->Lock(kLockPixels)) {
        source->Unlock(kLockPixels);
        return false;
    }
    const bool sourceDirect = IsDirect32(source), destDirect = IsDirect32(destination);
    const bool destOpaque = HasUnusedTopBits(destination);
    const AxisPlan columns = PlanAxis(sw, dw);
    const AxisPlan rows = PlanAxis(sh, dh);
    const uint32 ty = rows.taps;

    std::vector<uint32> line(std::max(sw, dw));
    // The ring of horizontally filtered rows: slot r % slots holds source row r when ringRow says so.
    // Distinct rows of one tap set are consecutive, so min(ty, height) slots never collide.
    const uint32 slots = std::min(ty, sh);
    std::vector<uint8> ring(size_t(slots) * dw * 4);
    std::vector<int64> ringRow(slots, -1);
    std::vector<const uint8*> tapRows(ty);
    std::vector<int32> sums(size_t(dw) * 4);
    for (uint32 y = 0; y < dh; ++y) {
        const int32* index = &rows.index[size_t(y) * ty];
        const int32* weight = &rows.weight[size_t(y) * ty];
        for (uint32 k = 0; k < ty; ++k) {
            const int32 r = index[k];
            const size_t slot = size_t(r) % slots;
            uint8* filtered = &ring[slot * dw * 4];
            if (ringRow[slot] != r) {
                ReadRow(source, sourceDirect, r, line.data());
                FilterRow(columns, reinterpret_cast<const uint8*>(line.data()), filtered, dw);
                ringRow[slot] = r;
            }
            tapRows[k] = filtered;
        }
        const size_t n = size_t(dw) * 4;
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32 k = 0; k < ty; ++k) {
            const uint8* in = tapRows[k];
            const int32 w = weight[k];
            int32* s = sums.data();
            for (size_t j = 0; j < n; ++j)
                s[j] += in[j] * w;
        }
        uint8* out = reinterpret_cast<uint8*>(line.data());
        for (size_t j = 0; j < n; ++j)
            out[j] = ToChannel(sums[j]);
        WriteRow(destination, destDirect, destOpaque, int32(y), line.data());
    }
    destination->Unlock(kLockPixels);
    source->Unlock(kLockPixels);
    return true;
}

} // namespace nKWResample
