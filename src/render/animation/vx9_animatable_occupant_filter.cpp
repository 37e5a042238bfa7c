#include "render/animation/vx9_animatable_occupant_filter.h"

#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_holder.h"

namespace {

tVX9ModelClassTest& ModelClassTest() {
    static tVX9ModelClassTest test = nullptr;
    return test;
}

} // namespace

void VX9SetModelClassTest(tVX9ModelClassTest test) {
    ModelClassTest() = test;
}

tVX9ModelClassTest VX9GetModelClassTest() {
    return ModelClassTest();
}

bool cVX9AnimatableOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    static constexpr uint32 kClasses[2] = {kVX9ModelClassAnimated, kVX9ModelClassAnimatedAlt};
    tVX9ModelClassTest test = ModelClassTest();
    if (!occupant || !test || !test(occupant, kClasses, 2))
        return false;
    const cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
    return !holder || !holder->HasProperty(kVX9PropertyNeverAnimate);
}

bool cVX9VisibleAnimatableOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    return occupant && occupant->IsFlagSet(kVX9OccupantFlagVisible) &&
           cVX9AnimatableOccupantFilter::IsOccupantIncluded(occupant);
}
