// The 3D object through which the renderer shows an occupant: the occupant's model instances, its
// visibility and the rotations and zoom levels its models were made for. The renderer makes it: its
// model maker installs the maker when it starts; while none is installed an occupant asked to
// create one gets none.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX93DPlaceableObject : public cIKWUnknown {
public:
    // The object's model instances (each answers cIKWUnknown; no references added): their number,
    // and up to `capacity` of them copied into `out`, giving the number copied. An object that
    // holds no models answers 0.
    virtual uint32 GetModelCount() const { return 0; }
    virtual uint32 GetModels(cIKWUnknown** out, uint32 capacity) const { return 0; }
    // Shows or hides every model of the object.
    virtual void SetVisibility(bool visible) {}
    // Whether the models are in the renderer.
    virtual bool IsVisible() const { return false; }
    // A terrain overlay (by its overlay manager id) shown and hidden with the models and removed with
    // them; false when the object keeps no overlays.
    virtual bool AddOverlay(uint32 id) { return false; }
    // Switches the overlays on or off while the models stay as they are.
    virtual void SetOverlaysVisible(bool visible) {}
    // Removes the overlays from the terrain and keeps the models; false when there were none.
    virtual bool RemoveOverlays() { return false; }
    // Adds a model (the object holds one reference to each model it keeps) or takes one out; false
    // when the object does not keep models or the model was (not) there.
    virtual bool AddModel(cIKWUnknown* model) { return false; }
    virtual bool RemoveModel(cIKWUnknown* model) { return false; }
    virtual void RemoveAll() {}
    // Masks of the four rotations and of the five zoom levels the models were made for.
    virtual uint32 GetRotationsCreatedFor() const { return 0; }
    virtual void SetRotationsCreatedFor(uint32 mask) {}
    virtual uint32 GetZoomLevelsCreatedFor() const { return 0; }
    virtual void SetZoomLevelsCreatedFor(uint32 mask) {}

protected:
    ~cIVX93DPlaceableObject() = default;
};

// Makes a new placeable object with one reference for the caller, or null.
using tVX9PlaceableObjectMaker = cIVX93DPlaceableObject* (*)();

// Installed by the renderer when it starts (null removes it).
void VX9SetPlaceableObjectMaker(tVX9PlaceableObjectMaker maker);
// A new object from the installed maker with one reference for the caller; null without a maker.
cIVX93DPlaceableObject* VX9MakePlaceableObject();
