#include "terrain/field/lnd_terrain_grid_face.h"

#include "ground/auto_ref_count.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/lnd_terrain.h"

namespace {

LNDRect ToTerrainRect(const VX9Rect<int32>& r) { return {r.left, r.top, r.right, r.bottom}; }

} // namespace

bool cLNDTerrainGridFace::QueryInterface(uint32 iid, void** out) { return mTerrain.QueryInterface(iid, out); }
uint32 cLNDTerrainGridFace::AddRef() { return mTerrain.AddRef(); }
uint32 cLNDTerrainGridFace::Release() { return mTerrain.Release(); }

bool cLNDTerrainGridFace::IsInitialized() const { return mTerrain.IsInitialized() && mTerrain.VertexTotal() > 0; }
float cLNDTerrainGridFace::CellWidth() const { return mTerrain.CellWidth(); }
uint32 cLNDTerrainGridFace::CellCountX() const { return static_cast<uint32>(mTerrain.CellCountX()); }
uint32 cLNDTerrainGridFace::CellCountZ() const { return static_cast<uint32>(mTerrain.CellCountZ()); }
float cLNDTerrainGridFace::GetAltitude(int32 vertexIndex) const { return mTerrain.GetAltitude(vertexIndex); }
float cLNDTerrainGridFace::GetWaterLevel(int32 vertexIndex) const { return mTerrain.GetWaterLevel(vertexIndex); }

bool cLNDTerrainGridFace::IsTriangulationFlipped(uint32 x, uint32 z) const {
    return mTerrain.IsTriangulationFlipped(x, z);
}

void cLNDTerrainGridFace::GetAltitudes(const VX9Rect<int32>& r, float* out, int32 rowStride,
                                       int32 columnStride) const {
    mTerrain.GetAltitudes(ToTerrainRect(r), out, rowStride, columnStride);
}

void cLNDTerrainGridFace::GetLerpedNormal(float x, float z, cY3DVector3& out) const {
    tLNDVector3 n;
    mTerrain.GetLerpedNormal(x, z, n);
    out = cY3DVector3(n.x, n.y, n.z);
}

void cLNDTerrainGridFace::DoLighting(const VX9Rect<int32>& r) { mTerrain.DoLighting(ToTerrainRect(r)); }

void cLNDTerrainGridFace::RedisplayTerrain(bool heightChanged, bool waterChanged, const VX9Rect<int32>& r,
                                           uint32 userData) {
    mTerrain.RedisplayTerrain(heightChanged, waterChanged, ToTerrainRect(r), userData);
}

// The terrain's view answers the renderer's pick of its ground; the point is written only on a hit.
bool cLNDTerrainGridFace::RayPick(const cY3DVector3& origin, const cY3DVector3& direction,
                                  cY3DVector3& out) const {
    cILNDTerrainView* view = mTerrain.GetView();
    cJNAutoRefCount<cIVX9ViewObject3D> picker;
    if (view == nullptr || !view->QueryInterface(kIVX9ViewObject3DIID, picker.AsPPVoidParam()) || !picker)
        return false;
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (!picker->Pick(origin, direction, nullptr, point))
        return false;
    out = cY3DVector3(point[0], point[1], point[2]);
    return true;
}
