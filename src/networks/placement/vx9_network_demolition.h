// The demolition the network tools ask of the city when a placement has to clear cells: the cost
// and the occupants of a region, without demolishing. It is reached through this one hook, which
// the demolition service installs when it exists. Until then a region without cells to clear
// costs nothing and any other cannot be cleared.
#pragma once

#include <set>

#include "ground/auto_ref_count.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/vx9_occupant_interface.h"
#include "util/data/jn_cell_map.h"

using tVX9OccupantRefSet = std::set<cJNAutoRefCount<cIVX9Occupant>>;

struct tVX9DemolishRegionRequest {
    const VX9CellRegion<int32>* region = nullptr;
    bool demolish = false;
    int32 privilege = 1;
    uint32 flags = 0x2001;
    cIVX9OccupantFilter* keep = nullptr; // occupants the demolition leaves alone
};

using tVX9DemolishRegion = bool (*)(const tVX9DemolishRegionRequest& request, int64& cost,
                                     tVX9OccupantRefSet& occupants);

// Null puts the stand-in back.
void VX9SetNetworkDemolishRegion(tVX9DemolishRegion demolish);
bool VX9NetworkDemolishRegion(const tVX9DemolishRegionRequest& request, int64& cost, tVX9OccupantRefSet& occupants);
