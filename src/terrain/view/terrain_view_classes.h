// Puts the terrain view's class (0xC9B84E10) into the game's class directory, so that the terrain
// can make its view once the city is up.
#pragma once

bool VX9RegisterTerrainViewClasses();
