// The lighting of a 3D city view (cIVX9LightingManager, interface 0x681BD52A): the daylight of the
// time of day and the month, the directions of sun and sky light in the current view rotation, the
// haze over the far side of the map, the hill shadows terrain casts on terrain, and the parameters
// of the shadows models cast. The renderer owns one (render/lighting/vx9_lighting_manager.h) and
// publishes it as QP::spLightingManager; the terrain, the occupants' models, the draw context and the
// automata ask it for colours and shadow data.
//
// The interface is header-only, so that the subsystems below the renderer can call it without
// linking to it. While no city view exists QP::spLightingManager is null: it is then never night
// by the light (only the 24-hour clock's fixed visual times switch props for night) and surfaces
// keep their unlit colours.
//
// Colours are red, green, blue from 0 to 1; a byte colour is a channel times 256 rounded (1.0
// gives 255). Directions are unit vectors in world space; the sun is fixed to the screen, so the
// light directions turn with the view.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_color.h"
#include "util/data/jn_geometry.h"

class cIY3DModelInstance;
class cIVXPropertyHolder;

inline constexpr uint32 kIVX9LightingManagerIID = 0x681BD52A;

// Posted as the light crosses from night to day, and from day to night (no data).
inline constexpr uint32 kVX9MsgLightingDayBegan = 0xC9DA96E8;
inline constexpr uint32 kVX9MsgLightingNightBegan = 0xC9DA96E9;
// Sent after every change of the light that counts: data word 1 the day shadow factor, data word 2
// the night factor, each as the bits of a 32-bit float.
inline constexpr uint32 kVX9MsgLightingChanged = 0xC9DA96EA;

class cIVX9LightingManager : public cIKWUnknown {
public:
    // False when already initialised (Init) or not initialised (Shutdown).
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // ---- Time of day ----
    // Hours, 0 to 24.
    virtual float GetTimeOfDay() const = 0;
    // True when the global light changed by more than the update delta; the caller then redraws.
    virtual bool SetTimeOfDay(float hours) = 0;
    // Blends the light towards the colour (amount 0: none, 1: the colour only).
    virtual void SetLightingTint(const cY3DVector3& colour, float amount) = 0;
    virtual void ResetLightingTint() = 0;
    virtual bool IsNight() const = 0;
    virtual void GetGlobalLight(cY3DVector3* out) = 0;

    // ---- Shading ----
    // The light of a model instance (its terrain shading and the global light); always true.
    virtual bool GetModelLight(cIY3DModelInstance* instance, cY3DVector3* out) = 0;
    // The light of a point standing on the terrain, in bytes.
    virtual void GetTerrainLighting(const cY3DVector3& position, uint8& r, uint8& g, uint8& b) = 0;

    // ---- Shadows ----
    // The direction in which sunlight travels in the current view.
    virtual cY3DVector3 GetShadowDirection() = 0;
    virtual void GetShadowParams(float* strength, float* threshold, cY3DVector3* colour) = 0;
    // The strength of model shadows at a map point (x, z): weaker at night, fading inside hill
    // shadows.
    virtual float GetShadowStrengthFromLocation(const cY3DVector2& point) = 0;
    // The shadow decal of one occupant: the tuning defaults, overridden by the holder's properties.
    virtual void GetDecalShadowParams(cIVXPropertyHolder* holder, uint32* textureId, float* strength,
                                      float* threshold, float* size, cY3DVector2* offset, cY3DVector3* colour) = 0;
    // The texture projection laying a shadow texture along the light so that each model-space point
    // receives its (u, v); false (`out` untouched) when the points do not define one.
    virtual bool CalcShadowProjection(int32 count, const cY3DVector3* points, const cY3DVector2* uvs,
                                      const cY3DTransform& modelTransform, cY3DMatrix4* out) = 0;
    // The terrain cells over which the shadow of the box can fall (left, top, right, bottom); true.
    virtual bool CalcShadowTerrainRect(int32 count, const cY3DVector3* points, const cY3DBoundingBox& box,
                                       cJNRect* out) = 0;

    // ---- Colours for surfaces ----
    // The colour of a surface facing (0, 1, 0), or the normal.
    virtual cY3DVector3 GetColor() = 0;
    virtual cY3DVector3 GetColor(const cY3DVector3& normal) = 0;
    // For a normal at a position, with hill shadows.
    virtual cY3DVector3 GetColor(const cY3DVector3& normal, const cY3DVector3& position) = 0;
    virtual void GetColor(uint8& r, uint8& g, uint8& b) = 0;
    virtual void GetColor(const cY3DVector3& normal, uint8& r, uint8& g, uint8& b) = 0;
    // Note the order: the position comes first here.
    virtual void GetColor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g, uint8& b) = 0;
    // The primary (modulating) and secondary (added) colour of a terrain vertex, with haze.
    virtual void GetTerrainColor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g,
                                 uint8& b) = 0;
    virtual void GetTerrainColorFloor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g,
                                      uint8& b) = 0;
    // Model vertices: each normal (normalStride bytes apart) turned by the matrix, lit through the six
    // axis colours, written as red, green, blue, 255 (outStride bytes apart).
    virtual void GetVertexColors(int32 count, const cY3DVector3* normals, int32 normalStride, cY3DColorARGB8* out,
                                 int32 outStride, const cY3DMatrix3& m) = 0;
    // Terrain vertices (x + i, z) for i below count: six bytes each (primary, then secondary colour).
    virtual void GetTerrainVertexColors(int32 z, int32 x, int32 count, const cY3DVector3* normals,
                                        int32 normalStride, uint8* out, int32 outStride) = 0;

protected:
    ~cIVX9LightingManager() = default;
};
