#include "sim/flora/flora_blocking_filter.h"

#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"

bool cVX9FloraBlockingOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant)
        return false;
    switch (occupant->GetType()) {
    case kVX9OccupantTypeBuilding:
    case kVX9OccupantTypeProp:
    case kVX9OccupantTypeFlora:
    case kVX9OccupantTypeLandfill:
        return true;
    case kVX9OccupantTypeNetwork: {
        cJNAutoRefCount<cIVX9NetworkOccupant> piece;
        return occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam()) && piece &&
               (piece->GetNetworkFlag() & kVX9FloraBlockingNetworks) != 0;
    }
    default:
        return false;
    }
}
