// The start switch -ZoneDrag:<zone>,<x1>,<z1>,<x2>,<z2>: once a city has started, the zone manager
// zones the cell rectangle to the zone type as a player's drag would (paid for, within the size
// limits), after the city's other start switches have had their turn. The outcome is written to
// the console.
#pragma once

#include <optional>
#include <string_view>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

struct tVX9ZoneDrag {
    int32 zoneType = 0;
    VX9Rect<int32> cells;
};

// Five whole numbers separated by commas, the zone type below 16; nothing otherwise.
std::optional<tVX9ZoneDrag> VX9ParseZoneDrag(std::string_view text);
// The switch's value, when the program was started with one.
bool VX9GetZoneDragSwitch(std::string& value);
