// What the model maker asks of the city view and of the model services that other parts of the
// renderer provide: the view's geometry (load rectangle, focus, screen scale), the occupant
// shadows, terrain hiding, condition and night-light textures, procedural foundations and the
// animation coordinator.
//
// The view has a default answer over the renderer and its view utilities (QP::spRenderer,
// QP::spViewUtilities). The model services are installed by their owners when they exist; while a
// service is absent its calls answer failure (no shadow, no texture, no foundation model) and the
// models themselves are still made.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIVX93DPlaceableObject;
class cIVX9Occupant;

class cIVX9ModelMakerView {
public:
    // False while there is no city view (no renderer or view utilities).
    virtual bool IsAvailable() const = 0;
    virtual void GetZoomAndRotation(int32& zoom, int32& rotation) const = 0;
    // The ground area the view shows, in world units (x1, z1, x2, z2).
    virtual bool GetVisibleGroundRect(float rect[4]) const = 0;
    // The ground point under the centre of the view (x, z).
    virtual bool GetCentreGroundPoint(float point[2]) const = 0;
    // Screen pixels per world unit at the current zoom.
    virtual float GetWorldToScreenScale() const = 0;
    virtual uint32 GetViewportWidth() const = 0;

protected:
    ~cIVX9ModelMakerView() = default;
};

// The city view's answer, or null while there is none.
cIVX9ModelMakerView* VX9DefaultModelMakerView();

class cIVX9ModelMakerServices {
public:
    // Builds the occupant's flat shadow after its models were made; false when it casts none.
    virtual bool CreateOccupantShadow(cIVX9Occupant* occupant, int32 zoom, int32 rotation) = 0;
    // Recomputes the terrain's hide bits under the occupant's cells (shown or not), or a rectangle.
    virtual bool DoTerrainHidingForOccupantCells(cIVX9Occupant* occupant, uint32 type, bool shown) = 0;
    virtual bool DoTerrainHidingForCells(const VX9Rect<int32>& cells, bool force) = 0;
    // The condition or night-light texture of the occupant's models for a lot condition; true when
    // the models' textures changed (the maker then files them anew with the renderer).
    virtual bool ApplyLotStateEffect(cIVX9Occupant* occupant, uint32 type, uint32 condition) = 0;
    // Drops the tinted condition textures (a zoom change makes them anew on demand).
    virtual void DropDynamicTextures() = 0;
    // The global light changed: the tinted condition textures are tinted anew where it moved enough.
    // True when they were; services without tinted textures have nothing to do.
    virtual bool DoLightingChanged() { return false; }
    // A procedural foundation model for the occupant, added to its placeable object.
    virtual bool LoadFoundationModel(cIVX9Occupant* occupant) = 0;
    // Starts or stops the occupant's animations with its visibility.
    virtual void SetOccupantAnimation(cIVX9Occupant* occupant, bool on) = 0;

protected:
    ~cIVX9ModelMakerServices() = default;
};

// The installed services, or null; their owner installs them when it starts and removes them
// (null) when it stops.
cIVX9ModelMakerServices* VX9ModelMakerServices();
void VX9SetModelMakerServices(cIVX9ModelMakerServices* services);
