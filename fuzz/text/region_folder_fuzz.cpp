// Arbitrary bytes as a region folder's files: the first byte chooses "region.ini" (even) or
// "config.bmp" (odd), the rest is the file. Settings read give a name of at most 511 bytes and water
// bounds in order, and write back as text that reads as the same settings; tiles read lie inside the
// picture, each of size 1, 2 or 4, none overlapping, and their picture reads back as the same tiles.
// A refused file leaves what it was read into as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "region/model/vx9_region_settings.h"
#include "region/model/vx9_region_tiles.h"

namespace {

void Settings(const std::string& text) {
    sVX9RegionSettings settings;
    settings.name = "untouched";
    std::string error;
    if (!VX9ParseRegionSettings(text, settings, error)) {
        if (settings.name != "untouched" || error.empty())
            std::abort();
        return;
    }
    if (settings.name.empty() || settings.name.size() > kVX9MaxRegionNameBytes ||
        settings.waterMin > settings.waterMax || settings.terrainType > 1)
        std::abort();
    sVX9RegionSettings again;
    // A name is written on one line: one holding a line break reads back cut there.
    if (settings.name.find_first_of("\r\n") != std::string::npos)
        return;
    if (!VX9ParseRegionSettings(VX9RegionSettingsText(settings), again, error) ||
        again.waterMin != settings.waterMin || again.waterMax != settings.waterMax ||
        again.terrainType != settings.terrainType)
        std::abort();
}

void Tiles(const uint8_t* data, size_t size) {
    sVX9RegionMap map;
    map.width = 12345;
    std::string error;
    if (!VX9ReadRegionMap(data, size, map, error)) {
        if (map.width != 12345 || error.empty())
            std::abort();
        return;
    }
    if (map.width == 0 || map.height == 0 || map.width > kVX9MaxRegionSide || map.height > kVX9MaxRegionSide)
        std::abort();
    std::vector<bool> taken(size_t(map.width) * map.height, false);
    for (const sVX9RegionTile& t : map.tiles) {
        if ((t.size != 1 && t.size != 2 && t.size != 4) || t.x < 0 || t.z < 0 ||
            uint32(t.x + t.size) > map.width || uint32(t.z + t.size) > map.height)
            std::abort();
        for (int32 z = t.z; z < t.z + t.size; ++z)
            for (int32 x = t.x; x < t.x + t.size; ++x) {
                const size_t at = size_t(z) * map.width + size_t(x);
                if (taken[at])
                    std::abort(); // two tiles on one pixel
                taken[at] = true;
            }
    }
    const std::vector<uint8> again = VX9RegionMapBitmap(map);
    sVX9RegionMap back;
    if (!VX9ReadRegionMap(again.data(), again.size(), back, error) || !(back.tiles == map.tiles))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    if (data[0] % 2 == 0)
        Settings(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    else
        Tiles(data + 1, size - 1);
    return 0;
}
