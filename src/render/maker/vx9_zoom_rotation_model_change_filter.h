// The occupant filter that picks the occupants whose model sets do not yet serve a zoom and a view
// rotation: an occupant without a placeable object is picked, one whose placeable object was made
// for both the zoom and the rotation is left out. The background loader walks cells with it, and
// the model maker's whole-city passes after a zoom or rotation change use it too.
//
// The mask keeps the bit positions of a placeable object's flag word: zoom z at bit z + 2 and
// rotation r at bit r + 7, so zoom 4 and rotation 3 give 0x440.
#pragma once

#include <atomic>

#include "occupants/filters/vx9_occupant_filter.h"

class cVX9ZoomRotationModelChangeOccupantFilter final : public cVX9OccupantFilter {
public:
    void SetZoomAndRotation(int32 zoom, int32 rotation);
    uint32 GetMask() const { return mMask.load(std::memory_order_relaxed); }
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;

private:
    std::atomic<uint32> mMask{0};
};
