#include "render/maker/vx9_zoom_rotation_model_change_filter.h"

#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"

void cVX9ZoomRotationModelChangeOccupantFilter::SetZoomAndRotation(int32 zoom, int32 rotation) {
    const uint32 z = zoom >= 0 && zoom <= 4 ? 1u << (zoom + 2) : 0;
    const uint32 r = rotation >= 0 && rotation <= 3 ? 1u << (rotation + 7) : 0;
    mMask.store(z + r, std::memory_order_relaxed);
}

bool cVX9ZoomRotationModelChangeOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (occupant == nullptr)
        return false;
    const cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject();
    if (placeable == nullptr)
        return true;
    // The placeable object's flag word, rebuilt from its two masks.
    const uint32 flags = ((placeable->GetZoomLevelsCreatedFor() & 0x1F) << 2) |
                         ((placeable->GetRotationsCreatedFor() & 0xF) << 7);
    const uint32 v = GetMask() & flags;
    return !((v & 0x7C) != 0 && (v & 0x780) != 0);
}
