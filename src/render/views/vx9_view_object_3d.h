// The base of the city renderer's view objects: reference counted, answering only the root
// interface, drawing and picking nothing. A view object overrides Update (and Pick where it can be
// hit); the last Release destroys it.
#pragma once

#include "framework/object/kw_unknown.h"
#include "render/vx9_view_object_3d_interface.h"

class cVX9ViewObject3D : public cIVX9ViewObject3D, public cJNUnknown {
public:
    cVX9ViewObject3D() = default;
    cVX9ViewObject3D(const cVX9ViewObject3D&) = delete;
    cVX9ViewObject3D& operator=(const cVX9ViewObject3D&) = delete;

    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    bool Update(VX9DrawContext*) override { return false; }
    bool Pick(const cY3DVector3&, const cY3DVector3&, VX9DrawContext*, float*) override { return false; }

protected:
    ~cVX9ViewObject3D() override = default;
};
