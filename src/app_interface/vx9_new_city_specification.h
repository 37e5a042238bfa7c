// What the new-city dialog fills in before a city is created; the components of a new city read it
// while they initialise.
#pragma once

inline constexpr unsigned kVX9TerrainFilePathSize = 512;

struct VX9NewCitySpecification {
    // The height-field image the terrain is made from: NUL-terminated text, empty for none.
    char terrainFilePath[kVX9TerrainFilePathSize] = {};
    // The side in world units of a city founded outside a region; 0 leaves the size to the region.
    float citySize = 0.0f;
};
