// The terrain view's overlays as the occupants use them: decals painted on the terrain, kept by the
// overlay managers of the terrain view. The terrain view is installed by the city view when it
// starts; while there is none, LNDGetTerrainView answers null and no decal is drawn.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cKWPersistResourceKey;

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

protected:
    ~cILNDTerrainView() = default;
};

// The installed terrain view (no reference held; null removes it).
inline cILNDTerrainView*& LNDTerrainViewSlot() {
    static cILNDTerrainView* view = nullptr;
    return view;
}
inline void LNDSetTerrainView(cILNDTerrainView* view) {
    LNDTerrainViewSlot() = view;
}
inline cILNDTerrainView* LNDGetTerrainView() {
    return LNDTerrainViewSlot();
}
