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
#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "model3d/math/y3d_vector.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kILNDTerrainViewIID = 0x6771477D;

class cIVX9CachedStringTexture;
class cJNCmdLine;
class cJNString;
class cKWPersistResourceKey;
class cY3DBoundingBox;
class cY3DTextureBinding;
class cY3DTransform;
struct VX9DrawContext;

// A decal's settings as its overlay manager keeps them.
struct cDecalInfo {
    float centre[2] = {0.0f, 0.0f}; // x, z
    float size = 0.0f;
    float rotation = 0.0f;
};

inline constexpr uint32 kLNDNoOverlay = 0xFFFFFFFF;

class cILNDOverlayManager : public cIKWUnknown {
public:
    // How an overlay's texture meets what lies under it.
    enum tDrawMode : uint8 { kAlphaBlend = 0, kAdditive = 1, kMultiply = 2, kBehind = 3, kShadow = 4 };

    // A new decal; its overlay id.
    virtual uint32 AddDecal(const cKWPersistResourceKey& texture, const float centre[2], float size,
                            float rotation) = 0;
    // The decals by texture id, resource key, texture binding or string texture, the ring decal and
    // the shadow decals take their centre as world (x, z) in a 2-D vector, then size and rotation. A
    // manager keeps a reference to a binding or string texture it is given. Every kind a manager
    // does not make answers kLNDNoOverlay, and the getters below answer false or zero.
    virtual uint32 AddDecal(uint32 textureId, const cY3DVector2& centre, float size, float rotation) {
        return kLNDNoOverlay;
    }
    virtual uint32 AddDecal(const cKWPersistResourceKey& texture, const cY3DVector2& centre, float size,
                            float rotation) {
        return kLNDNoOverlay;
    }
    virtual uint32 AddDecal(const cY3DTextureBinding* texture, const cY3DVector2& centre, float size,
                            float rotation) {
        return kLNDNoOverlay;
    }
    virtual uint32 AddDecal(const cIVX9CachedStringTexture* text, const cY3DVector2& centre, float size,
                            float rotation) {
        return kLNDNoOverlay;
    }
    virtual uint32 AddRingDecal(uint32 textureId, const cY3DVector2& centre, float size, float rotation) {
        return kLNDNoOverlay;
    }
    // A height map colouring the whole terrain by altitude; its overlay id.
    virtual uint32 AddHeightMap(uint32 textureId) { return kLNDNoOverlay; }
    virtual uint32 AddShadowDecal(uint32 textureId, const cY3DVector2& centre, float size, float rotation,
                                  bool flip) {
        return kLNDNoOverlay;
    }
    virtual uint32 AddShadowDecal(const cKWPersistResourceKey& texture, const cY3DVector2& centre, float size,
                                  float rotation, bool flip) {
        return kLNDNoOverlay;
    }
    virtual void MoveDecal(uint32 id, const cY3DVector2& centre) {}
    virtual bool DecalInfo(uint32 id, cDecalInfo* out) const = 0;
    virtual bool UpdateDecalInfo(uint32 id, const cDecalInfo& info) = 0;
    virtual bool SetOverlayEnabled(uint32 id, bool enabled) = 0;
    // Alpha from 0 to 1.
    virtual bool SetOverlayAlpha(uint32 id, float alpha) = 0;
    virtual bool RemoveOverlay(uint32 id) = 0;
    virtual void SetOverlayColor(uint32 id, const cY3DVector3& colour) {}
    virtual void SetOverlayDrawMode(uint32 id, tDrawMode mode) {}
    virtual void SetOverlayFlags(uint32 id, uint32 flags) {}
    virtual void SetHeightMapParams(uint32 id, float interval, float base) {}
    virtual bool OverlayIsEnabled(uint32 id) const { return false; }
    virtual float OverlayAlpha(uint32 id) const { return 0.0f; }
    virtual cY3DVector3 OverlayColor(uint32 id) const { return cY3DVector3(); }
    virtual tDrawMode OverlayDrawMode(uint32 id) const { return kAlphaBlend; }
    virtual uint32 OverlayFlags(uint32 id) const { return 0; }
    // What the manager drew in its last passes, for the debug display; left as it is by a manager
    // that keeps no count.
    virtual void GetStatsString(cJNString& out) {}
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
    // The vertices whose lit colours must be recomputed before the next frame; null: the whole city.
    virtual void SetLightingUpdateRect(const LNDRect& rect) {}
    virtual void SetLightingUpdateRect(const LNDRect* rect) {}
    // The distance along the ray to where it first meets the ground (or, with includeWater, the water
    // surface over it); false when it meets neither, or the view has no terrain.
    virtual bool Pick(const cY3DVector3& origin, const cY3DVector3& direction, VX9DrawContext* context,
                      float* distance, bool includeWater) {
        return false;
    }
    // Whether a pick puts the cell cursor on the cell it finds; answers the setting it had.
    virtual bool SetAutomaticCellCursorUpdateStatus(bool on) { return false; }
    virtual bool IsWaterGlareEnabled() const { return false; }
    virtual void SetWaterGlareStatus(bool on) {}
    // One cell of the ground drawn into the context: plain, or with the texture coordinates of the
    // corners (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1) and an alpha.
    virtual void DrawTerrainQuad(VX9DrawContext* context, uint32 x, uint32 z) {}
    virtual void DrawTexturedTerrainQuad(VX9DrawContext* context, uint32 x, uint32 z, cY3DVector2* uv,
                                         float alpha, bool force) {}
    // A cell drawn flat at the height (as under a levelled lot), and back to the ground's shape.
    virtual void LevelCell(int32 x, int32 z, float height) {}
    virtual void RemoveCellLevelling(int32 x, int32 z) {}
    // The debug commands "level x z height" and "unlevel x z": the first argument, the command word,
    // is taken off the line. False for anything else.
    virtual bool HandleCheatCommand(cJNCmdLine& commandLine) { return false; }
    virtual bool GetDisplayGridFlag() const { return false; }
    virtual void SetDisplayGridFlag(bool on) {}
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
    // Highlights cells, handed to the view's selection area with its answer; false while the view
    // has none. Cells (x, z) in a colour type; with `clear` every mark is taken away first. A
    // textured mark is turned by quarter turns and mirrored, and takes a colour type and opacity, or
    // a colour word 0xRRGGBBAA and a combiner operation.
    using eHilightColorType = eLNDHilightColorType;
    virtual bool MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32 colorType,
                              bool clear) {
        return false;
    }
    virtual bool MarkSelected(const std::vector<VX9Point<int32>>& cells, eHilightColorType color,
                              bool clear) {
        return false;
    }
    virtual bool MarkSelected(const VX9Rect<int32>& rect, eHilightColorType color, bool clear) {
        return false;
    }
    virtual bool MarkSelected(const VX9Point<int32>& cell, eHilightColorType color, bool clear) {
        return false;
    }
    virtual bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                              uint8 rotation, bool mirror, eHilightColorType color, uint8 opacity,
                              bool clear) {
        return false;
    }
    virtual bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture,
                              uint8 rotation, bool mirror, uint32 colour, uint32 op, bool clear) {
        return false;
    }
    // Takes every highlight away.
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
