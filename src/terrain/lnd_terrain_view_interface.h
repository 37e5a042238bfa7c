// The terrain view as the terrain and the occupants use it. The occupants lay decals through its
// overlay managers; the terrain makes the view (class 0xc9b84e10, this interface) once the city is
// up, and tells it which cells changed their triangles, which rows need their texture spans again and
// where lighting must be redone; the surface cover asks it how many variants each texture has.
//
// The view belongs to the terrain and is reached through QP::TerrainView(); while the view is not
// built (or not made yet) that answers null and nothing is drawn. Every view operation has a default
// that does nothing, so a stand-in overrides only what it shows.
#pragma once

#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/object/kw_unknown.h"
#include "terrain/lnd_terrain_interface.h"
#include "util/base/types.h"

inline constexpr uint32 kILNDTerrainViewIID = 0x6771477D;

class cKWPersistResourceKey;
class cY3DBoundingBox;
class cY3DTextureBinding;
class cY3DTransform;
class cY3DVector2;
class cY3DVector3;

// A decal's settings as its overlay manager keeps them.
struct cDecalInfo {
    float centre[2] = {0.0f, 0.0f}; // x, z
    float size = 0.0f;
    float rotation = 0.0f;
};

inline constexpr uint32 kLNDNoOverlay = 0xFFFFFFFF;

class cILNDOverlayManager : public cIKWUnknown {
public:
    // A new decal; its overlay id.
    virtual uint32 AddDecal(const cKWPersistResourceKey& texture, const float centre[2], float size,
                            float rotation) = 0;
    virtual bool DecalInfo(uint32 id, cDecalInfo* out) const = 0;
    virtual bool UpdateDecalInfo(uint32 id, const cDecalInfo& info) = 0;
    virtual bool SetOverlayEnabled(uint32 id, bool enabled) = 0;
    // Alpha from 0 to 1.
    virtual bool SetOverlayAlpha(uint32 id, float alpha) = 0;
    virtual bool RemoveOverlay(uint32 id) = 0;
    // A model's shadow cast on the ground: its texture, the `count` model-space points with their
    // texture coordinates, the world box it stands in and the model's placement. The overlay id, or
    // kLNDNoOverlay when no shadow was made (a manager that draws no shadows makes none).
    virtual uint32 AddShadow(cY3DTextureBinding* texture, int32 count, const cY3DVector3* points,
                             const cY3DVector2* uvs, const cY3DBoundingBox& box,
                             const cY3DTransform& transform) {
        return kLNDNoOverlay;
    }

protected:
    ~cILNDOverlayManager() = default;
};

class cILNDTerrainView : public cIKWUnknown {
public:
    // The kinds of overlay manager: static decals and decals that change often.
    enum tOverlayManagerType : int32 {
        kStaticOverlay = 0,
        kDynamicOverlay = 2,
    };
    // No reference added; null when the view has no manager of that kind.
    virtual cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const = 0;

    // The terrain that owns the view starts and stops it.
    virtual bool Init(cILNDTerrain* terrain) { return false; }
    virtual bool Shutdown() { return true; }
    // The cell's triangles changed (hidden, flipped): its indices are made again.
    virtual void SetTriangleIndicesForCell(uint32 cellZ, uint32 cellX) {}
    // The vertices whose lit colours must be recomputed before the next frame.
    virtual void SetLightingUpdateRect(const LNDRect& rect) {}
    // The highest and lowest altitudes the view draws (its edge walls included).
    virtual float GetHighestDrawnAltitude() const { return -3.4028235e38f; }
    virtual float GetLowestDrawnAltitude() const { return 3.4028235e38f; }
    // The highest altitude the view draws over the vertices of the rectangle (its ground and its
    // water), as it last heard of them: what the picture shows there before an edit is told. Minus
    // the largest float where it draws nothing.
    virtual float GetHighestDrawnAltitudeIn(const LNDRect& rect) const { return -3.4028235e38f; }
    // The texture spans of the cell rows firstRow..lastRow are out of date.
    virtual void InvalidateTextureSpans(int32 firstRow, int32 lastRow) {}
    // The terrain type the surface is drawn with, and the textures of that type at the current zoom.
    virtual void SetTerrainType(int32 type) {}
    virtual void SetUpTexturesForCurrentTerrainTypeAndZoom() {}
    // How many variants the view holds of a base texture at a zoom (0 when none are loaded).
    virtual uint32 GetTextureVariantCount(uint32 baseTexture, uint32 zoom) const { return 0; }
    // Highlights the cells (x, z) in the colour of the kind, and takes every highlight away again.
    virtual void MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32 colorType, bool on) {}
    virtual void ClearCurrentSelections() {}

protected:
    ~cILNDTerrainView() = default;
};

namespace QP {
// The terrain's view (no reference added); null without a terrain or a view.
inline cILNDTerrainView* TerrainView() {
    return spTerrain ? spTerrain->GetView() : nullptr;
}
} // namespace QP
