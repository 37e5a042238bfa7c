#include "occupants/vx9_placeable_object.h"

namespace {

tVX9PlaceableObjectMaker& Maker() {
    static tVX9PlaceableObjectMaker maker = nullptr;
    return maker;
}

} // namespace

void VX9SetPlaceableObjectMaker(tVX9PlaceableObjectMaker maker) {
    Maker() = maker;
}

cIVX93DPlaceableObject* VX9MakePlaceableObject() {
    tVX9PlaceableObjectMaker maker = Maker();
    return maker ? maker() : nullptr;
}
