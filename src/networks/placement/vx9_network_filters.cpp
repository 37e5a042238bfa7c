#include "networks/placement/vx9_network_filters.h"

#include "networks/pieces/vx9_network_occupant.h"

namespace {

// The occupant's network piece face with a reference, or null.
cJNAutoRefCount<cIVX9NetworkOccupant> NetworkFace(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9NetworkOccupant> face;
    if (occupant)
        occupant->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam());
    return face;
}

} // namespace

bool cVX9NetworkORFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant || occupant->GetType() != kVX9OccupantTypeNetwork)
        return false;
    const auto face = NetworkFace(occupant);
    return face && (face->GetNetworkFlag() & mNetworkMask) != 0;
}

bool cVX9PlacedNetworkOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant || !mInner || !mInner->IsOccupantIncluded(occupant))
        return false;
    // Placed: bit 0 of the occupant's flags.
    return NetworkFace(occupant) && (occupant->GetFlags() & 0x1) != 0;
}

bool cVX9PlacedNetworkOccupantFilter::IsPropertyHolderIncluded(cIVXPropertyHolder* holder) {
    return mInner && mInner->IsPropertyHolderIncluded(holder);
}

bool cVX9DemolishByNetworksOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant)
        return false;
    void* face = nullptr;
    if (!occupant->QueryInterface(kIVX9NetworkPieceAltIID, &face) || !face)
        return true;
    static_cast<cIKWUnknown*>(face)->Release();
    return false;
}
