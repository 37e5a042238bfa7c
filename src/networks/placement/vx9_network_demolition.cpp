#include "networks/placement/vx9_network_demolition.h"

#include <atomic>

namespace {

bool NoDemolitionService(const tVX9DemolishRegionRequest& request, int64& cost, tVX9OccupantRefSet&) {
    if (!request.region)
        return false;
    const VX9CellRegion<int32>& region = *request.region;
    for (int32 z = region.rect.top; z <= region.rect.bottom; ++z)
        for (int32 x = region.rect.left; x <= region.rect.right; ++x)
            if (region.cells.GetValue(static_cast<uint32>(x - region.rect.left), static_cast<uint32>(z - region.rect.top)))
                return false;
    cost = 0;
    return true;
}

std::atomic<tVX9DemolishRegion> gDemolish{&NoDemolitionService};

} // namespace

void VX9SetNetworkDemolishRegion(tVX9DemolishRegion demolish) {
    gDemolish.store(demolish ? demolish : &NoDemolitionService);
}

bool VX9NetworkDemolishRegion(const tVX9DemolishRegionRequest& request, int64& cost, tVX9OccupantRefSet& occupants) {
    return gDemolish.load()(request, cost, occupants);
}
