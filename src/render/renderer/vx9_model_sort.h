// The order in which the passes draw models: a 32-bit key per model and an in-place sort.
//
// The depth key is the viewport depth of the box corner nearest the far plane, scaled by 65535 and
// rounded to nearest. The static pass and the opaque dynamic group add the model's sort value (its
// texture) to the upper half, so that models sharing a texture are drawn together and ordered by
// depth among themselves.
//
// Front to back orders keys descending, back to front ascending (keys compared unsigned); equal
// keys end up in no defined order.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "ground/types.h"

class cIY3DModelInstance;

struct cVX9ModelSortElement {
    cIY3DModelInstance* model = nullptr;
    uint32 key = 0;
};

// The viewport depth as an affine function of the world point: depth = d + a x + b y + c z.
struct VX9ViewportZProjection {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

inline uint32 VX9DepthKey(const VX9ViewportZProjection& z, const float min[3], const float max[3]) {
    const float cx = 0.5f * (min[0] + max[0]), cy = 0.5f * (min[1] + max[1]), cz = 0.5f * (min[2] + max[2]);
    const float dx = max[0] - min[0], dy = max[1] - min[1], dz = max[2] - min[2];
    const float depth = z.d + z.a * cx + z.b * cy + z.c * cz +
                        0.5f * (std::fabs(z.a * dx) + std::fabs(z.b * dy) + std::fabs(z.c * dz));
    const double exact = double(depth) * 65535.0;
    // Below 2^51 in magnitude, adding and taking away 1.5 x 2^52 leaves no fraction bits, so the sum
    // rounds to nearest, ties to even, as nearbyint does, without the call into libm for every model.
    // Larger values (and NaN) take the library's path.
    double scaled;
    if (std::fabs(exact) < 2251799813685248.0) {
        constexpr double kRound = 6755399441055744.0;
        scaled = (exact + kRound) - kRound; // strict IEEE arithmetic: the build allows no reassociation
    } else {
        scaled = std::nearbyint(exact);
    }
    // Depths wrap as a 32-bit integer would; NaN and depths beyond any view count as 0.
    if (!(std::fabs(scaled) < 9.0e18))
        return 0;
    return static_cast<uint32>(static_cast<int64>(scaled));
}

// The key of the textured groups: the two halves of the sort value added to the upper half.
inline uint32 VX9TextureDepthKey(uint32 depthKey, uint32 sortValue) {
    return depthKey + (sortValue << 16) + (sortValue & 0xFFFF0000u);
}

// Sorts by key, ascending or descending, with a stable least-significant-digit radix sort through
// `scratch` (which keeps its storage from frame to frame); short lists go to
// std::sort. A plain quicksort degrades to quadratic time on the long runs of equal keys that a
// regular street grid gives; neither of these does.
inline void VX9SortModels(std::vector<cVX9ModelSortElement>& items,
                          std::vector<cVX9ModelSortElement>& scratch, bool descending) {
    const size_t n = items.size();
    if (n < 256) {
        if (descending)
            std::sort(
                items.begin(), items.end(),
                [](const cVX9ModelSortElement& a, const cVX9ModelSortElement& b) { return a.key > b.key; });
        else
            std::sort(
                items.begin(), items.end(),
                [](const cVX9ModelSortElement& a, const cVX9ModelSortElement& b) { return a.key < b.key; });
        return;
    }
    scratch.resize(n);
    const uint32 flip = descending ? 0xFFFFFFFFu : 0u;
    // Which bits differ between keys. Where only the lower 16 do (the depth-only groups), two 8-bit
    // digits keep the scattering writes within a few hundred places; otherwise three 11-bit digits.
    uint32 varying = 0;
    const uint32 first = items[0].key;
    for (size_t i = 0; i < n; ++i)
        varying |= items[i].key ^ first;
    const int width = (varying >> 16) == 0 ? 8 : 11;
    const int passes = width == 8 ? 2 : 3;
    const uint32 mask = (1u << width) - 1u;
    // The digit counts in one read of the keys. A digit that every key shares leaves the order as
    // it is: its pass is skipped, which keeps the sort stable and the result the same.
    uint32 counts[3][2048];
    for (int pass = 0; pass < passes; ++pass)
        std::fill(counts[pass], counts[pass] + mask + 1u, 0u);
    for (size_t i = 0; i < n; ++i) {
        const uint32 k = items[i].key ^ flip;
        for (int pass = 0; pass < passes; ++pass)
            ++counts[pass][(k >> (pass * width)) & mask];
    }
    cVX9ModelSortElement* from = items.data();
    cVX9ModelSortElement* to = scratch.data();
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * width;
        if (((varying >> shift) & mask) == 0)
            continue;
        uint32* c = counts[pass];
        uint32 total = 0;
        for (uint32 d = 0; d <= mask; ++d) {
            const uint32 here = c[d];
            c[d] = total;
            total += here;
        }
        for (size_t i = 0; i < n; ++i)
            to[c[((from[i].key ^ flip) >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data())
        items.swap(scratch);
}

inline void VX9SortModelsFrontToBack(std::vector<cVX9ModelSortElement>& items,
                                     std::vector<cVX9ModelSortElement>& scratch) {
    VX9SortModels(items, scratch, true);
}

inline void VX9SortModelsBackToFront(std::vector<cVX9ModelSortElement>& items,
                                     std::vector<cVX9ModelSortElement>& scratch) {
    VX9SortModels(items, scratch, false);
}
