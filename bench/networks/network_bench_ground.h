// The flat or gently hilly ground of the network benchmarks: a terrain of `cells` cells a side that
// answers its vertices' heights (and, between vertices, the nearest vertex's).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "terrain/interfaces/lnd_terrain_interface.h"

class cNetworkBenchGround final : public cILNDTerrain {
public:
    cNetworkBenchGround(int32 cells, bool hilly) : mCells(cells), mHeights(size_t((cells + 1) * (cells + 1)), 100.0f) {
        if (hilly)
            for (int32 z = 0; z <= cells; ++z)
                for (int32 x = 0; x <= cells; ++x)
                    mHeights[size_t(x + z * (cells + 1))] = 100.0f + 12.0f * std::sin(float(x) * 0.35f) * std::cos(float(z) * 0.3f);
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    int32 CellCountX() const override { return mCells; }
    int32 CellCountZ() const override { return mCells; }
    float GetAltitude(float x, float z) const override {
        const int32 vx = std::clamp(int32(x / 16.0f), 0, mCells), vz = std::clamp(int32(z / 16.0f), 0, mCells);
        return mHeights[size_t(vx + vz * (mCells + 1))];
    }
    float GetAltitude(int32 v) const override { return v >= 0 && size_t(v) < mHeights.size() ? mHeights[size_t(v)] : 0; }
    void SetAltitude(int32 v, float h) override {
        if (v >= 0 && size_t(v) < mHeights.size())
            mHeights[size_t(v)] = h;
    }
    float MaxAllowedHeight() const override { return 1000.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }

private:
    int32 mCells;
    std::vector<float> mHeights;
};
