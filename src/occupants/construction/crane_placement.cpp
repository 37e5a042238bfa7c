#include "occupants/construction/crane_placement.h"

#include <algorithm>
#include <cmath>

#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/scaffold_model.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float Width(const cY3DBoundingBox& b) {
    return b.max.x - b.min.x;
}
float Depth(const cY3DBoundingBox& b) {
    return b.max.z - b.min.z;
}

// A uniform value in [lo, hi) from the draw.
float Between(const tVX9CraneDraw& draw, float lo, float hi) {
    const uint32 steps = 1u << 20;
    return lo + (hi - lo) * static_cast<float>(draw ? draw(steps) % steps : 0) / static_cast<float>(steps);
}

} // namespace

VX9CranePlacement VX9PlaceOuterCrane(const VX9ConstructionTuning& tuning, const VX9CraneMetrics& metrics,
                                     const cY3DBoundingBox& scaffold, cY3DBoundingBox rects[8],
                                     const tVX9CraneDraw& draw) {
    VX9CranePlacement p;
    const float W = rects[1].min.x - rects[3].max.x, D = rects[2].min.z - rects[0].max.z;
    bool sides[4] = {};
    int32 model = -1;
    float need = 0;
    for (int32 i = 0; i < 3 && model < 0; ++i) {
        const float F = metrics.front[i], B = metrics.back[i];
        if (metrics.length[i] <= 0.0f)
            continue;
        if (!(W >= 0.8f * F || D >= 12.0f) || scaffold.max.y - scaffold.min.y < 12.0f)
            continue;
        bool s[4] = {true, true, true, true};
        if (W + Width(rects[1]) < F)
            s[3] = false;
        if (W + Width(rects[3]) < F)
            s[1] = false;
        if (D + Depth(rects[0]) < F)
            s[2] = false;
        if (D + Depth(rects[2]) < F)
            s[0] = false;
        const float n = tuning.cranePostToBuildingGap + tuning.cranePostWidth + B;
        const float room[4] = {Depth(rects[0]), Width(rects[1]), Depth(rects[2]), Width(rects[3])};
        bool any = false;
        for (int j = 0; j < 4; ++j) {
            s[j] = s[j] && n < room[j];
            any |= s[j];
        }
        if (any) {
            model = i;
            need = n;
            std::copy(s, s + 4, sides);
        }
    }
    if (model < 0)
        return p;
    uint32 count = 0;
    for (bool s : sides)
        count += s;
    uint32 r = draw ? draw(count) % count : 0;
    int32 j = 0;
    for (; j < 4; ++j)
        if (sides[j] && r-- == 0)
            break;
    const float F = metrics.front[model];
    const float off = tuning.cranePostWidth * 0.5f + tuning.cranePostToBuildingGap;
    const cY3DBoundingBox& rect = rects[j];
    switch (j) {
    case 0: p.x = (rect.min.x + rect.max.x) * 0.5f, p.z = rect.max.z - off; break;
    case 1: p.x = rect.min.x + off, p.z = (rect.min.z + rect.max.z) * 0.5f; break;
    case 2: p.x = (rect.min.x + rect.max.x) * 0.5f, p.z = rect.min.z + off; break;
    default: p.x = rect.max.x - off, p.z = (rect.min.z + rect.max.z) * 0.5f; break;
    }
    if (j == 0 || j == 2) {
        const float room = std::min(p.x - rects[4].min.x, rects[6].max.x - p.x);
        const bool facesPlusZ = j == 0;
        if (room >= F) {
            p.yawMin = facesPlusZ ? kPi : 0.0f;
            p.yawMax = facesPlusZ ? 2 * kPi : kPi;
        } else {
            const float a = std::asin(room / F);
            const float mid = facesPlusZ ? 1.5f * kPi : 0.5f * kPi;
            p.yawMin = mid - a, p.yawMax = mid + a;
        }
    } else {
        const float room = std::min(p.z - rects[4].min.z, rects[6].max.z - p.z);
        const bool facesMinusX = j == 1;
        if (room >= F) {
            p.yawMin = facesMinusX ? 0.5f * kPi : 1.5f * kPi;
            p.yawMax = facesMinusX ? 1.5f * kPi : 2.5f * kPi;
        } else {
            const float a = std::asin(room / F);
            const float mid = facesMinusX ? kPi : 2 * kPi;
            p.yawMin = mid - a, p.yawMax = mid + a;
        }
    }
    p.side = j;
    p.model = model;
    // The crane's square, clipped to its strip, is taken out of the strip.
    cY3DBoundingBox cut(std::max(p.x - need, rect.min.x), 0.0f, std::max(p.z - need, rect.min.z),
                        std::min(p.x + need, rect.max.x), 1.0f, std::min(p.z + need, rect.max.z));
    VX9RemoveRectangle(rects[j], cut);
    return p;
}

VX9CranePlacement VX9PlaceInnerCrane(const VX9CraneMetrics& metrics, const cY3DBoundingBox& building,
                                     bool firstSide) {
    VX9CranePlacement p;
    const float sizeX = building.max.x - building.min.x, sizeZ = building.max.z - building.min.z;
    const bool longX = sizeX >= sizeZ;
    const float longSide = longX ? sizeX : sizeZ;
    int32 model = -1;
    for (int32 i = 0; i < 3 && model < 0; ++i)
        if (metrics.length[i] > 0.0f && metrics.front[i] + metrics.back[i] < longSide)
            model = i;
    if (model < 0)
        return p;
    const float F = metrics.front[model], B = metrics.back[model];
    const float shift = (F + B) / 2 - B;
    const float cx = (building.min.x + building.max.x) * 0.5f, cz = (building.min.z + building.max.z) * 0.5f;
    if (longX) {
        p.side = firstSide ? 0 : 2;
        p.x = p.side == 0 ? cx - shift : cx + shift;
        p.z = cz;
        const float half = sizeZ / 2;
        if (half >= F) {
            p.yawMin = p.side == 2 ? 0.5f * kPi : 1.5f * kPi;
            p.yawMax = p.side == 2 ? 1.5f * kPi : 2.5f * kPi;
        } else {
            const float a = std::asin(half / F);
            const float mid = p.side == 0 ? 2 * kPi : kPi;
            p.yawMin = mid - a, p.yawMax = mid + a;
        }
    } else {
        p.side = firstSide ? 1 : 3;
        p.z = p.side == 3 ? cz - shift : cz + shift;
        p.x = cx;
        const float half = sizeX / 2;
        if (half >= F) {
            p.yawMin = p.side == 1 ? 0.0f : kPi;
            p.yawMax = p.side == 1 ? kPi : 2 * kPi;
        } else {
            const float a = std::asin(half / F);
            const float mid = p.side == 1 ? 0.5f * kPi : 1.5f * kPi;
            p.yawMin = mid - a, p.yawMax = mid + a;
        }
    }
    p.model = model;
    return p;
}

float VX9CraneInitialYaw(float yawMin, float yawMax) {
    return (yawMax + yawMin) * 0.5f;
}

float VX9CraneModelAngle(float yaw) {
    float a = yaw + kPi;
    while (a > 2 * kPi)
        a -= 2 * kPi;
    return a;
}

void VX9CraneSwing::Start(float yawMin, float yawMax) {
    state = 2;
    timer = 1;
    duration = 0;
    target = yawMin;
    start = yawMax;
}

bool VX9CraneSwing::Step(uint32 ms, float yawMin, float yawMax, float fullTurnMs, const tVX9CraneDraw& draw,
                         float& yaw) {
    timer += ms;
    if (timer < duration) {
        if (state != 0)
            return false;
        const float f = static_cast<float>(timer) / static_cast<float>(duration);
        yaw = start + (target - start) * f * f * (3.0f - 2.0f * f);
        return true;
    }
    timer = 0;
    if (state == 0 || state == 1) {
        state += 1;
        duration = 1000 + (draw ? draw(1000) % 1000 : 0);
        if (state == 1) {
            yaw = target; // the turn ends on its target
            return true;
        }
        return false;
    }
    state = 0;
    start = target;
    const float mid = yawMin + (yawMax - yawMin) / 2;
    target = mid <= start ? Between(draw, yawMin, mid) : Between(draw, mid, yawMax);
    const float turn = std::fabs(target - start) / (2 * kPi);
    duration = static_cast<uint32>(std::lround(fullTurnMs * turn));
    return false;
}
