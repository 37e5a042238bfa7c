// The order in which the passes draw models: a 32-bit key per model and an in-place quicksort.
//
// The depth key is the viewport depth of the box corner nearest the far plane, scaled by 65535 and
// rounded to nearest. The static pass and the opaque dynamic group add the model's sort value (its
// texture) to the upper half, so that models sharing a texture are drawn together and ordered by
// depth among themselves.
//
// Front to back orders keys descending, back to front ascending (keys compared unsigned); equal
// keys end up in no defined order.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "util/base/types.h"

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
    const double scaled = std::nearbyint(double(depth) * 65535.0);
    // Out-of-range depths wrap as a 32-bit integer would; NaN counts as 0.
    if (!(scaled == scaled))
        return 0;
    const double wrapped = std::fmod(scaled, 4294967296.0);
    return static_cast<uint32>(static_cast<int64>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
}

// The key of the textured groups: the two halves of the sort value added to the upper half.
inline uint32 VX9TextureDepthKey(uint32 depthKey, uint32 sortValue) {
    return depthKey + (sortValue << 16) + (sortValue & 0xFFFF0000u);
}

namespace nVX9ModelSort {

template <class Before> void Sort(cVX9ModelSortElement* items, int64 lo, int64 hi, Before before) {
    while (lo < hi) {
        const int64 mid = (lo + hi) / 2;
        std::swap(items[lo], items[mid]);
        const uint32 pivot = items[lo].key;
        int64 last = lo;
        for (int64 i = lo + 1; i <= hi; ++i)
            if (before(items[i].key, pivot))
                std::swap(items[++last], items[i]);
        std::swap(items[lo], items[last]);
        // Recurse into the smaller side, loop over the larger: the depth stays logarithmic.
        if (last - lo < hi - last) {
            Sort(items, lo, last - 1, before);
            lo = last + 1;
        } else {
            Sort(items, last + 1, hi, before);
            hi = last - 1;
        }
    }
}

} // namespace nVX9ModelSort

inline void VX9SortModelsFrontToBack(std::vector<cVX9ModelSortElement>& items) {
    if (items.size() > 1)
        nVX9ModelSort::Sort(items.data(), 0, int64(items.size()) - 1,
                            [](uint32 k, uint32 p) { return k > p; });
}

inline void VX9SortModelsBackToFront(std::vector<cVX9ModelSortElement>& items) {
    if (items.size() > 1)
        nVX9ModelSort::Sort(items.data(), 0, int64(items.size()) - 1,
                            [](uint32 k, uint32 p) { return k < p; });
}
