// A view object: something of the city view that draws itself at fixed stages of the renderer's
// frame, before and after the static and dynamic model passes (the terrain, overlays, cursors), and
// answers pick rays. The renderer keeps four priority-ordered lists of them (stages 0, 2, 3, 5).
//
// cVX9ViewObject3D is the ready-made base: it draws nothing and is never picked.
#pragma once

#include "ground/kw_unknown.h"
#include "model3d/math/y3d_vector.h"

struct VX9DrawContext;

inline constexpr uint32 kIVX9ViewObject3DIID = 0xC989F960;

class cIVX9ViewObject3D : public cIKWUnknown {
public:
    // Draws what belongs to the context's current stage.
    virtual bool Update(VX9DrawContext* context) = 0;
    // True with the world point where the ray meets the object.
    virtual bool Pick(const cY3DVector3& origin, const cY3DVector3& direction, VX9DrawContext* context,
                      float* point) = 0;
    // For the renderer, which draws no frame whose picture cannot differ from the last one drawn:
    // true with a number that changes whenever what the object draws may have changed (the camera,
    // the light and the view's size aside, which the renderer watches itself); false when the object
    // cannot tell, and its picture is then taken to change every frame. Asked of the objects drawn
    // every frame (stages 3 and 5); those of the static picture change it through the renderer.
    virtual bool GetPictureStamp(uint32& stamp) {
        (void)stamp;
        return false;
    }

protected:
    ~cIVX9ViewObject3D() = default;
};

class cVX9ViewObject3D : public cIVX9ViewObject3D, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9ViewObject3DIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9ViewObject3D*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool Update(VX9DrawContext*) override { return false; }
    bool Pick(const cY3DVector3&, const cY3DVector3&, VX9DrawContext*, float*) override { return false; }
};
