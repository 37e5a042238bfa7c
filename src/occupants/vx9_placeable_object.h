// The 3D object through which the renderer shows an occupant: the occupant's model instances, its
// visibility and the rotations and zoom levels its models were made for. The renderer makes it;
// until the renderer is built nothing installs a maker, and an occupant asked to create one gets
// none.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cY3DModelInstanceBasic;

class cIVX93DPlaceableObject : public cIKWUnknown {
public:
    virtual uint32 GetModelCount() const = 0;
    // Copies up to `count` models (no references added) into `out`; returns how many were copied.
    virtual uint32 GetModels(cY3DModelInstanceBasic** out, uint32 count) const = 0;
    // The object holds one reference to each model it keeps.
    virtual bool AddModel(cY3DModelInstanceBasic* model) = 0;
    virtual bool RemoveModel(cY3DModelInstanceBasic* model) = 0;
    virtual void RemoveAll() = 0;
    virtual void SetVisibility(bool visible) = 0;
    // Masks of the four rotations and of the five zoom levels.
    virtual uint32 GetRotationsCreatedFor() const = 0;
    virtual void SetRotationsCreatedFor(uint32 mask) = 0;
    virtual void SetZoomLevelsCreatedFor(uint32 mask) = 0;

protected:
    ~cIVX93DPlaceableObject() = default;
};

// Makes a new placeable object with one reference for the caller, or null.
using tVX9PlaceableObjectMaker = cIVX93DPlaceableObject* (*)();

// Installed by the renderer when it starts (null removes it).
void VX9SetPlaceableObjectMaker(tVX9PlaceableObjectMaker maker);
// A new object from the installed maker with one reference for the caller; null without a maker.
cIVX93DPlaceableObject* VX9MakePlaceableObject();
