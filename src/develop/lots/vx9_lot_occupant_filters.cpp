#include "develop/lots/vx9_lot_occupant_filters.h"

#include "occupants/vx9_occupant_interface.h"

bool cVX9InsideLotOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant)
        return false;
    float p[3];
    occupant->GetPosition(p);
    return p[0] >= mMinX && p[0] <= mMaxX && p[2] >= mMinZ && p[2] <= mMaxZ && mDefault.IsOccupantIncluded(occupant) &&
           mRealistic.IsOccupantIncluded(occupant);
}

bool cVX9PlaceLotOccupantFilter::IsOccupantTypeIncluded(uint32 type) {
    return type != kVX9OccupantTypePowerPole && type != kVX9OccupantTypePowerLine;
}

bool cVX9PlaceLotOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    return occupant && IsOccupantTypeIncluded(occupant->GetType());
}
