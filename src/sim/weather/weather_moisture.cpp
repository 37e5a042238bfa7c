// The weather simulator's ground moisture: the background pattern, the manual additions and the
// computation from the lie of the land, the humidity and the wind (separable 3-tap smoothing of the
// heights, 5-tap blur of the result, both with mirrored ends).
#include <algorithm>
#include <cmath>

#include "sim/weather/vx9_weather_simulator.h"
#include "sim/weather/weather_region_seam.h"
#include "sim/weather/weather_values.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_types.h"

namespace {

// The line holds r pad entries, `length` data entries and r pad entries; the pads mirror the first
// and the last data entry without repeating it.
template <typename tValue> void ReflectTails(tValue* line, int32 length, int32 r) {
    if (length <= 0)
        return;
    for (int32 i = 1; i <= r; ++i) {
        line[r - i] = line[r + std::min(i, length - 1)];
        line[r + length - 1 + i] = line[r + length - 1 - std::min(i, length - 1)];
    }
}

// The nearest integer (ties to even) within [low, high]; low for a value that is no number.
int32 RoundWithin(float value, int32 low, int32 high) {
    if (!(value > float(low)))
        return low;
    return static_cast<int32>(std::nearbyint(std::min(value, float(high))));
}

} // namespace

void cVX9WeatherSimulator::GenerateMoistureVariation() {
    tState& s = mState;
    uint8 low = 60, high = 100;
    if (tVX9WaterPreferencesSource source = VX9WaterPreferencesSourceSlot()) {
        uint8 l = low, h = high;
        if (source(l, h)) {
            low = std::min(l, h);
            high = std::max(l, h);
        }
    }
    int32 v = (int32(low) + high) / 2;
    for (int32 x = 0; x < s.cellCountX; ++x)
        for (int32 z = 0; z < s.cellCountZ; ++z) {
            if (x > 0)
                v = (v + s.baseMoisture[size_t(x - 1)][size_t(z)]) / 2;
            const int32 t = v + s.random.RandomSint32RangeGaussianFast(-10, 10);
            v = t < low ? low : std::min<int32>(t, high);
            s.baseMoisture[size_t(x)][size_t(z)] = uint8(v);
        }
}

void cVX9WeatherSimulator::SetManualMoistureAddition(float x1, float z1, float x2, float z2, float moisture) {
    tState& s = mState;
    if (!VX9AllFinite({x1, z1, x2, z2}) || s.cellCountX == 0 || s.cellCountZ == 0)
        return;
    const uint8 v = uint8(VX9MoistureToMoistureValue(moisture));
    auto cell = [](float position, float inverse, int32 count) {
        const float c = std::trunc(position * inverse);
        return int32(std::clamp(c, 0.0f, float(count)));
    };
    // Both bounds of each axis are clamped to the map, the far one exclusive.
    const int32 cx1 = cell(x1, s.inverseWidthX, s.cellCountX), cx2 = cell(x2, s.inverseWidthX, s.cellCountX);
    const int32 cz1 = cell(z1, s.inverseWidthZ, s.cellCountZ), cz2 = cell(z2, s.inverseWidthZ, s.cellCountZ);
    for (int32 x = cx1; x < cx2; ++x)
        for (int32 z = cz1; z < cz2; ++z)
            s.baseMoisture[size_t(x)][size_t(z)] = v;
}

uint8 cVX9WeatherSimulator::GetMoistureValue(float x, float z) const {
    const tState& s = mState;
    if (!mInitialised || s.cellCountX == 0 || s.cellCountZ == 0 || std::isnan(x) || std::isnan(z))
        return 0;
    x = std::clamp(x, 0.0f, std::max(s.sizeX - 1.0f, 0.0f));
    z = std::clamp(z, 0.0f, std::max(s.sizeZ - 1.0f, 0.0f));
    const int32 cx = std::min(int32(std::floor(x * s.inverseWidthX)), s.cellCountX - 1);
    const int32 cz = std::min(int32(std::floor(z * s.inverseWidthZ)), s.cellCountZ - 1);
    return s.moisture[size_t(cx)][size_t(cz)];
}

void cVX9WeatherSimulator::UpdateMoisture(float x0, float z0, float x1, float z1) {
    if (!mTerrain || !VX9AllFinite({x0, z0, x1, z1}))
        return;
    auto clamp = [](float v) { return int32(std::clamp(v, -1.0e8f, 1.0e8f)); };
    const int32 left = clamp(x0), top = clamp(z0), right = clamp(x1), bottom = clamp(z1);
    SimulateMoisture(cJNRect(left / 16, top / 16, (right + 15) / 16, (bottom + 15) / 16));
}

void cVX9WeatherSimulator::SimulateMoisture(const cJNRect& cells) {
    tState& s = mState;
    const int32 R = s.cellCountX, C = s.cellCountZ;
    const int32 x1 = std::max(cells.left, 0), z1 = std::max(cells.top, 0);
    const int32 x2 = std::min(cells.right, R), z2 = std::min(cells.bottom, C);
    if (x1 >= x2 || z1 >= z2 || !mTerrain) {
        Post(kVX9MsgMoistureComputed, 0, 0, false);
        return;
    }
    const int32 xlo2 = std::max(x1 - 2, 0), xhi2 = std::min(x2 + 2, R), zlo2 = std::max(z1 - 2, 0),
                zhi2 = std::min(z2 + 2, C);
    const int32 xlo = std::max(x1 - 4, 0), xhi = std::min(x2 + 4, R), zlo = std::max(z1 - 4, 0),
                zhi = std::min(z2 + 4, C);
    const int32 nx = s.cityCellsPerX, nz = s.cityCellsPerZ, n = nx * nz;
    const size_t span = size_t(std::max(R, C));
    std::vector<float> H(size_t(R) * C, 0.0f), S(size_t(R) * C, 0.0f);
    std::vector<uint8> W(size_t(R) * C, 0);
    auto at = [C](int32 x, int32 z) { return size_t(x) * C + z; };

    // Heights and water.
    if (n == 1) {
        for (int32 x = xlo; x < xhi; ++x)
            mTerrain->GetAltitudes(LNDRect(x, zlo, x, zhi - 1), &H[at(x, zlo)], 1, 1);
        for (int32 x = xlo2; x < xhi2; ++x)
            for (int32 z = zlo2; z < zhi2; ++z)
                W[at(x, z)] = mTerrain->CellHasWater(uint32(x), uint32(z)) ? 255 : s.baseMoisture[x][z];
    } else {
        for (int32 x = xlo; x < xhi; ++x)
            for (int32 z = zlo; z < zhi; ++z) {
                float sum = 0.0f;
                bool water = false;
                for (int32 i = 0; i < nx; ++i)
                    for (int32 j = 0; j < nz; ++j) {
                        sum += mTerrain->GetAltitudeAtVertex(x * nx + i, z * nz + j);
                        water = water || mTerrain->CellHasWater(uint32(x * nx + i), uint32(z * nz + j));
                    }
                H[at(x, z)] = sum;
                W[at(x, z)] = water ? 255 : s.baseMoisture[x][z];
            }
    }

    // Smoothed heights, 3-tap binomial along z then x.
    std::vector<float> line(span + 2, 0.0f);
    for (int32 x = xlo; x < xhi; ++x) {
        for (int32 z = zlo; z < zhi; ++z)
            line[size_t(1 + z)] = H[at(x, z)];
        ReflectTails(line.data(), C, 1);
        for (int32 z = zlo; z < zhi; ++z)
            S[at(x, z)] = line[size_t(z)] + 2.0f * line[size_t(z + 1)] + line[size_t(z + 2)];
    }
    for (int32 z = zlo; z < zhi; ++z) {
        for (int32 x = xlo; x < xhi; ++x)
            line[size_t(1 + x)] = S[at(x, z)];
        ReflectTails(line.data(), R, 1);
        for (int32 x = xlo; x < xhi; ++x)
            S[at(x, z)] = (line[size_t(x)] + 2.0f * line[size_t(x + 1)] + line[size_t(x + 2)]) * 0.0625f / float(n);
    }

    // Increments.
    const int32 a = RoundWithin(255.0f * s.humidity, 0, 255);
    const int32 b = std::clamp(a + RoundWithin(255.0f * s.valleyBonus, -255, 255), 0, 255);
    float wind[2] = {0.0f, 0.0f};
    GetAmbientWind(wind);
    for (int32 x = xlo2; x < xhi2; ++x)
        for (int32 z = zlo2; z < zhi2; ++z) {
            if (W[at(x, z)] >= 255)
                continue;
            const float c = S[at(x, z)];
            const float up = x > 0 ? S[at(x - 1, z)] : c, down = x + 1 < R ? S[at(x + 1, z)] : c;
            const float left = z > 0 ? S[at(x, z - 1)] : c, right = z + 1 < C ? S[at(x, z + 1)] : c;
            const float ddx = up + down - 2.0f * c, ddz = left + right - 2.0f * c;
            uint32 sum = 0;
            for (int32 i = 0; i < nx; ++i)
                for (int32 j = 0; j < nz; ++j) {
                    if ((ddx < 0.0f || ddz < 0.0f) && H[at(x, z)] > c) {
                        tLNDVector3 normal;
                        mTerrain->GetVertexNormal(uint32(x * nx + i), uint32(z * nz + j), normal);
                        const float facing = wind[0] * normal.x + wind[1] * normal.z;
                        const float value = float(a) - s.slopeMoistureFactor * facing;
                        sum += uint32(std::isnan(value) ? a : RoundWithin(value, 0, 255));
                    } else if (ddx + ddz > s.valleyThreshold && ddx > 0.0f && ddz > 0.0f) {
                        sum += uint32(b);
                    } else {
                        sum += uint32(a);
                    }
                }
            W[at(x, z)] = uint8(std::min<uint32>(255, W[at(x, z)] + (sum + uint32(n) / 2) / uint32(n)));
        }

    // 5-tap blur (1, 4, 6, 4, 1) / 16 along z, then along x into the moisture map.
    std::vector<uint8> bytes(span + 4, 0);
    for (int32 x = xlo2; x < xhi2; ++x) {
        for (int32 z = zlo2; z < zhi2; ++z)
            bytes[size_t(2 + z)] = W[at(x, z)];
        ReflectTails(bytes.data(), C, 2);
        for (int32 z = z1; z < z2; ++z) {
            const uint8* L = &bytes[size_t(z)];
            W[at(x, z)] = uint8((L[0] + 4 * L[1] + 6 * L[2] + 4 * L[3] + L[4] + 8) >> 4);
        }
    }
    for (int32 z = z1; z < z2; ++z) {
        for (int32 x = xlo2; x < xhi2; ++x)
            bytes[size_t(2 + x)] = W[at(x, z)];
        ReflectTails(bytes.data(), R, 2);
        for (int32 x = x1; x < x2; ++x) {
            const uint8* L = &bytes[size_t(x)];
            s.moisture[size_t(x)][size_t(z)] = uint8((L[0] + 4 * L[1] + 6 * L[2] + 4 * L[3] + L[4] + 8) >> 4);
        }
    }
    Post(kVX9MsgMoistureComputed, 0, 0, false);
}
