// The terrain view as an overlay surface. See lnd_view_overlay_surface.h.
#include "terrain/view/overlays/lnd_view_overlay_surface.h"

#include "framework/core/qp_pointers.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/water/lnd_water_surface.h"

namespace {

class cViewOverlaySurface final : public cILNDOverlaySurface {
public:
    explicit cViewOverlaySurface(cLNDTerrainView3D* view) : mView(view) {}
    bool GetCullingInfo(tLNDCullingRows& out) const override {
        mView->GetCullingInfo(&out.firstRow, &out.rowBound, &out.columnStart, &out.columnEnd);
        return out.columnStart != nullptr && out.columnEnd != nullptr;
    }
    void DrawTerrainMeshSubset(const cJNRect& r, bool inView, VX9DrawContext* context) override {
        const LNDRect rect(r.left, r.top, r.right, r.bottom);
        if (inView)
            mView->DrawTerrainMeshSubsetInViewFrustum(rect, context);
        else
            mView->DrawTerrainMeshSubsetInDrawFrustum(rect, context);
    }
    void DrawWaterSurfaceSubset(const cJNRect& r, bool inView, VX9DrawContext* context) override {
        const tLNDViewFrame& frame = mView->Frame();
        LNDDrawWaterSurfaceSubset(frame, inView ? mView->ViewRecord() : mView->DrawRecord(),
                                  LNDRect(r.left, r.top, r.right, r.bottom), context);
    }
    void DrawMixedMeshSubset(const cJNRect& r, bool inView, VX9DrawContext* context) override {
        const LNDRect rect(r.left, r.top, r.right, r.bottom);
        if (inView)
            mView->DrawMixedMeshSubsetInViewFrustum(rect, context);
        else
            mView->DrawMixedMeshSubsetInDrawFrustum(rect, context);
    }

private:
    cLNDTerrainView3D* mView;
};

} // namespace

cILNDOverlaySurface* LNDMakeViewOverlaySurface(cLNDTerrainView3D* view) {
    return view != nullptr ? new cViewOverlaySurface(view) : nullptr;
}

cILNDTerrain* LNDViewTerrain(cLNDTerrainView3D* view) {
    if (view != nullptr && view->Frame().terrain != nullptr)
        return view->Frame().terrain;
    return QP::spTerrain;
}
