// The 3D object through which the renderer shows an occupant. The renderer makes it; until the
// renderer is built nothing installs a maker, and an occupant asked to create one gets none.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX93DPlaceableObject : public cIKWUnknown {
public:
    // The object's model instances (each answers cIKWUnknown; no references added): their number,
    // and up to `capacity` of them copied into `out`, giving the number copied. An object that
    // holds no models answers 0.
    virtual uint32 GetModelCount() const { return 0; }
    virtual uint32 GetModels(cIKWUnknown** out, uint32 capacity) const { return 0; }
    // Shows or hides every model of the object.
    virtual void SetVisibility(bool visible) {}

protected:
    ~cIVX93DPlaceableObject() = default;
};

// Makes a new placeable object with one reference for the caller, or null.
using tVX9PlaceableObjectMaker = cIVX93DPlaceableObject* (*)();

// Installed by the renderer when it starts (null removes it).
void VX9SetPlaceableObjectMaker(tVX9PlaceableObjectMaker maker);
// A new object from the installed maker with one reference for the caller; null without a maker.
cIVX93DPlaceableObject* VX9MakePlaceableObject();
