// The settings of one region, as its folder's "region.ini" gives them (section "Regional Settings":
// "Name", "Terrain type", "Water Min", "Water Max"), read from the file's text and written back
// for a new region. The file is the player's: reading never changes it, and a file that cannot be
// used says why in one line.
#pragma once

#include <string>

#include "ground/types.h"

struct sVX9RegionSettings {
    std::string name;
    // 0 a land region, 1 a lowland one; it chooses the base height of a new city's ground.
    uint32 terrainType = 0;
    // The range of a new city's base moisture.
    uint8 waterMin = 0;
    uint8 waterMax = 255;
};

inline constexpr uint32 kVX9MaxRegionIniBytes = 64 * 1024;
// Names are kept in 511 bytes, cut on a character boundary.
inline constexpr size_t kVX9MaxRegionNameBytes = 511;

// The settings from the text of a "region.ini". False, with the reason in `error`, when the text is
// too long, the section or the name is missing, or a number is not one or out of its range.
bool VX9ParseRegionSettings(const std::string& text, sVX9RegionSettings& settings, std::string& error);
// The text of a "region.ini" holding the settings.
std::string VX9RegionSettingsText(const sVX9RegionSettings& settings);
// The base terrain height of a region of that terrain type (the terrain scales it to an altitude).
int32 VX9BaseTerrainHeight(uint32 terrainType);
// The text cut to `limit` bytes, never inside a UTF-8 character.
std::string VX9CutName(const std::string& text, size_t limit = kVX9MaxRegionNameBytes);
