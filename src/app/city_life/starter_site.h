// -StarterSite: with -NewCity, a building site on a lot of 3 x 3 cells near the city's centre (a
// building 24 units square and 30 high under its scaffold, with a tower crane beside it) and a few
// of the sites' props standing on the ground beside the lot, so that the drawing of sites, cranes
// and props can be looked at while the days pass. A viewing aid: the site's lot is no lot of the
// city's lot manager, and a city saved with it keeps the site without its lot (the site then
// stands still).
#pragma once

#include "ground/types.h"

bool VX9StarterSiteRequested();
// Places the site and the props; the number of occupants placed (0 without a city, its terrain or
// its occupant manager).
uint32 VX9PlaceStarterSite();
