#include "sim/weather/weather_water_areas.h"

#include <algorithm>

#include "terrain/interfaces/lnd_terrain_interface.h"

bool VX9MakeWaterAreaList(const cILNDTerrain* terrain, std::vector<cJNRect>& areas, uint32 a, uint32 b,
                          uint32 countX, uint32 countZ, uint32 widthX, uint32 widthZ, const cJNRect* bounds) {
    areas.clear();
    const uint32 lo = std::min(a, b), hi = std::max(a, b);
    if (!terrain || countX == 0 || countZ == 0 || lo == 0 || lo > countX || lo > countZ)
        return false;
    uint32 startX0 = 0, startX1 = countX - lo + 1, startZ0 = 0, startZ1 = countZ - lo + 1;
    if (bounds) {
        startX0 = uint32(std::max(bounds->left, 0));
        startZ0 = uint32(std::max(bounds->top, 0));
        startX1 = uint32(std::clamp<int64>(bounds->right, 0, countX));
        startZ1 = uint32(std::clamp<int64>(bounds->bottom, 0, countZ));
    }
    const float sea = terrain->GetSeaLevel();
    // The visited map is sized to the whole map, so large cities are searched like small ones.
    std::vector<uint8> visited(size_t(countX) * countZ, 0);
    std::vector<int8> water(size_t(countX) * countZ, -1);
    auto index = [&](uint32 x, uint32 z) { return size_t(x) * countZ + z; };
    auto isWater = [&](uint32 x, uint32 z) {
        int8& known = water[index(x, z)];
        if (known < 0)
            known = terrain->GetAltitude(float(x) * float(widthX), float(z) * float(widthZ)) <= sea ? 1 : 0;
        return known == 1;
    };
    auto usable = [&](uint32 x, uint32 z) { return !visited[index(x, z)] && isWater(x, z); };
    for (uint32 z = startZ0; z < startZ1; ++z)
        for (uint32 x = startX0; x < startX1; ++x) {
            if (!usable(x, z))
                continue;
            uint32 xe = x;
            while (xe < countX && usable(xe, z))
                ++xe;
            if (xe - x < lo)
                continue;
            uint32 xs = x;
            uint32 ze = countZ;
            for (uint32 zz = z; zz < countZ; ++zz) {
                uint32 runStart = xs, runEnd = xe;
                bool found = false;
                for (uint32 cx = xs; cx < xe; ++cx) {
                    if (usable(cx, zz)) {
                        if (!found) {
                            runStart = cx;
                            found = true;
                        }
                    } else if (found) {
                        runEnd = cx;
                        break;
                    }
                }
                if (!found)
                    runStart = xe;
                if (runEnd < runStart || runEnd - runStart < lo) {
                    ze = zz;
                    break;
                }
                xs = runStart;
                xe = runEnd;
            }
            const uint32 w = xe - xs, h = ze - z;
            if (std::min(w, h) < lo || std::max(w, h) < hi)
                continue;
            for (uint32 cx = xs; cx < xe; ++cx)
                for (uint32 cz = z; cz < ze; ++cz)
                    visited[index(cx, cz)] = 1;
            areas.push_back(cJNRect(int32(xs), int32(z), int32(xe), int32(ze)));
        }
    return !areas.empty();
}

void VX9RemoveWaterThatIsNotAtCityEdge(std::vector<cJNRect>& areas, int32 countX, int32 countZ) {
    std::erase_if(areas, [&](const cJNRect& r) {
        return r.left > 0 && r.top > 0 && r.right < countX - 1 && r.bottom < countZ - 1;
    });
}

void VX9CalculateSeaTemperatureModeration(const std::vector<cJNRect>& areas, int32 distance,
                                          std::vector<std::vector<bool>>& map) {
    for (auto& row : map)
        std::fill(row.begin(), row.end(), false);
    const int32 countX = int32(map.size());
    const int32 countZ = countX ? int32(map[0].size()) : 0;
    const int64 d = std::max(distance, 0);
    for (const cJNRect& r : areas) {
        const int64 x0 = std::max<int64>(r.left - d, 0), x1 = std::min<int64>(int64(r.right) + d, countX - 1);
        const int64 z0 = std::max<int64>(r.top - d, 0), z1 = std::min<int64>(int64(r.bottom) + d, countZ - 1);
        for (int64 x = x0; x <= x1; ++x)
            for (int64 z = z0; z <= z1; ++z)
                map[size_t(x)][size_t(z)] = true;
    }
}
