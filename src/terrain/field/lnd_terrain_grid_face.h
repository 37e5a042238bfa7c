// The terrain's vertex grid as the renderer asks for it (cIVX9TerrainGrid, reached through the
// terrain's QueryInterface). The renderer's grid interface spells a few operations as the terrain's
// own interface does but with other types (unsigned counts, the renderer's rectangle and vector), so
// it is answered by this small face held inside the terrain rather than by the terrain class itself.
// The face has no life of its own: its references are the terrain's.
#pragma once

#include "render/interfaces/vx9_terrain_grid_interface.h"

class cLNDTerrain;

class cLNDTerrainGridFace final : public cIVX9TerrainGrid {
public:
    explicit cLNDTerrainGridFace(cLNDTerrain& terrain) : mTerrain(terrain) {}

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

    bool IsInitialized() const override;
    float CellWidth() const override;
    uint32 CellCountX() const override;
    uint32 CellCountZ() const override;
    float GetAltitude(int32 vertexIndex) const override;
    float GetWaterLevel(int32 vertexIndex) const override;
    bool IsTriangulationFlipped(uint32 x, uint32 z) const override;
    void GetAltitudes(const VX9Rect<int32>& r, float* out, int32 rowStride, int32 columnStride) const override;
    void GetLerpedNormal(float x, float z, cY3DVector3& out) const override;
    void DoLighting(const VX9Rect<int32>& r) override;
    void RedisplayTerrain(bool heightChanged, bool waterChanged, const VX9Rect<int32>& r, uint32 userData) override;
    // Where the ray meets the ground, as the terrain's view picks it; false without a view.
    bool RayPick(const cY3DVector3& origin, const cY3DVector3& direction, cY3DVector3& out) const override;

private:
    cLNDTerrain& mTerrain;
};
