// The region's classes in the game's class director: the regional city (and the neighbours
// simulator, a city component, once it is made by class id).
#pragma once

bool VX9RegisterRegionClasses();
